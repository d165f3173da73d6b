#pragma once
#include "connection/CostLogSink.h"
#include "costs/BillRow.h"
#include "costs/CostLogReader.h"
#include "costs/CostLogRecord.h"
#include "tariffs/LogFile.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

class CTarifSettings;
struct CCostSegment;

// The cost log "rechnung.log" in the installation folder: one scrambled
// record per cost segment, the sums of a period and the HTML bill
// "rechnung.html" made from it.
class CCostLog : public CLogFile, public CCostLogSink
{
  public:
    static constexpr const char* kLogName = "rechnung.log";
    static constexpr const char* kBillName = "rechnung.html";
    // A log larger than this is not read: it would be no cost log.
    static constexpr uint64_t kMaxLogBytes = 256u << 20;

    // Borrowed; gives the installation folder.
    void SetSettings(CTarifSettings* settings) { m_pSettings = settings; }
    void SetSortByProvider(bool sort) { m_bSortByProvider = sort; }
    bool GetSortByProvider() const { return m_bSortByProvider; }

    // The full paths of the log and the bill; both empty while no
    // installation folder is known, so nothing lands in the working folder.
    void BuildPaths();
    const std::string& GetLogPath() const { return m_szLogPath; }
    const std::string& GetBillPath() const { return m_szBillPath; }

    // Appends the record of a segment with the values it was billed with;
    // false when it could not be written (the user was told). A record
    // that broke off at the end of the log is cut away first.
    bool WriteEntry(const CCostSegment& segment);
    // The length up to which the log holds whole records: a log of `size`
    // bytes, read through `read`, without a record that broke off at its end.
    static uint64_t WholeRecordsLength(uint64_t size, const ReadFrom& read);
    // The controller's end of a segment.
    bool WriteSegment(const CCostSegment& segment) override { return WriteEntry(segment); }
    // Whether the log's last mebibyte holds the segment's record, byte for
    // byte as WriteEntry writes it: a killed run wrote its records last.
    bool HasSegment(const CCostSegment& segment) override;
    // The record of a segment before scrambling: twelve fields, each ended by ';'.
    static std::string ComposeRecord(const CCostSegment& segment);
    // A text for a field: without ';' and the two bytes that would scramble
    // to ';' or zero, which would shift or cut every later field, and no
    // longer than a reader takes.
    static std::string CleanFieldText(std::string_view text);
    // Every byte but ';' exclusive-or the key; Unscramble undoes it for one field.
    static void Scramble(std::string& record);
    static void Unscramble(std::string& field);

    // The costs of the records starting in the period, both ends included,
    // in whole cents; -1 when the log cannot be read; 0 when it is missing
    // (it is then created empty).
    double SumCosts(double from, double to);
    // Writes the style sheets and the bill of the period, grouped by
    // provider when asked, and opens it in the browser. False, with no bill
    // written, when the log cannot be read. The log is read and the bill
    // written a block at a time, so a bill of any length takes the same memory.
    bool ShowBill(double from, double to);

    // Whole cents of a sum of milli-euros, rounded half up; a positive sum
    // below one cent counts as one cent.
    static int64_t CentsOf(int64_t milliEuros);
    // Cents as euros with two decimals: "0.36", "-1.05".
    static std::string EuroText(int64_t cents);

  private:
    enum class LoadResult
    {
        Ok,
        Missing,
        Failed
    };
    // The log opened for reading, bounded.
    LoadResult OpenLog(std::optional<CCostLogReader>& reader);

    // The period as whole milliseconds, both ends included.
    struct Period
    {
        Period(double from, double to);
        // `seconds`: a start as StartSeconds gives it
        bool Contains(int64_t seconds) const;
        long long fromMs;
        long long toMs;
    };
    // The start and the cost of a record, the start also in seconds; false
    // when the record is unreadable.
    static bool ReadCost(CCostLogStarts& starts, const CCostLogRecord& record,
                         CCostLogRecord::Start& start, int64_t& seconds, int64_t& milli)
    {
        return starts.Read(record, start, seconds) && record.CostMilliEuros(milli);
    }
    // Reads the log to its end and hands each record of the period, with
    // its start and cost, to `use`; false when a record cannot be read.
    template <class Use>
    static bool ForEachInPeriod(CCostLogReader& reader, const Period& period, const Use& use)
    {
        CCostLogRecord record;
        CCostLogStarts starts;
        CCostLogReader::Result result;
        while ((result = reader.Next(record)) == CCostLogReader::Result::Record)
        {
            CCostLogRecord::Start start;
            int64_t seconds = 0, milli = 0;
            if (!ReadCost(starts, record, start, seconds, milli))
                return false;
            if (period.Contains(seconds))
                use(record, start, milli);
        }
        return result == CCostLogReader::Result::End;
    }

    // The markup of the bill, appended to m_strHtml.
    void WriteBillHeader(bool grouped, double from, double to);
    void WriteColumnHeader(bool grouped, bool printOnly);
    void WriteCellSeparator();
    void WriteRowEnd();
    void WriteRuleLine(bool grouped);
    static void WriteRuleLine(bool grouped, std::string& out);
    void WriteGroupHeader(std::string_view name);
    void WriteRow(const CBillRow& row, bool grouped);
    void WriteSumLine(const char* label, int64_t cents, const char* unit, int span);
    void WriteBillFoot();
    // False when a record of the log cannot be read.
    bool WriteUngroupedBill(CCostLogReader& reader, double from, double to);
    bool WriteGroupedBill(CCostLogReader& reader, double from, double to);
    // One provider's rows of a grouped bill.
    struct BillGroup
    {
        uint64_t rowBytes = 0; // what its rows take in the bill
        int64_t milli = 0;     // the sum of its rows
        uint64_t at = 0;       // where its next row goes in the bill
        uint64_t end = 0;      // where its rows end
    };
    using BillGroups = std::map<std::string, BillGroup, std::less<>>;
    // Reads every record and measures the rows of each provider of the
    // period; `from`..`to`: the bytes of the log that hold them.
    bool MeasureBillGroups(CCostLogReader& reader, const Period& period, BillGroups& groups,
                           uint64_t& from, uint64_t& to);
    // Writes every row of the log's bytes `from`..`to` at its group's place,
    // a batch of rows at a time.
    bool WriteBillRows(CCostLogReader& reader, const Period& period, BillGroups& groups,
                       uint64_t from, uint64_t to);
    // Writes the bytes at that place of the bill.
    void WriteToBillAt(uint64_t offset, std::string_view bytes);
    // Moves m_strHtml to the bill file; only the end of a bill is kept in memory.
    void FlushHtml();
    void WriteToBill(std::string_view bytes);

    std::string m_strHtml;
    bool m_bSortByProvider = false;
    CTarifSettings* m_pSettings = nullptr;
    std::string m_szLogPath;
    std::string m_szBillPath;
    std::FILE* m_pBillFile = nullptr;
    bool m_bBillFailed = false;
};
