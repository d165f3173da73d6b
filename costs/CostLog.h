#pragma once
#include "connection/CostLogSink.h"
#include "costs/BillRow.h"
#include "tariffs/LogFile.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
    // false when it could not be written (the user was told).
    bool WriteEntry(const CCostSegment& segment);
    // The controller's end of a segment.
    void WriteSegment(const CCostSegment& segment) override { WriteEntry(segment); }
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
    // written, when the log cannot be read.
    bool ShowBill(double from, double to);

    // Whole cents of a sum of milli-euros, rounded half up; a positive sum
    // below one cent counts as one cent.
    static int64_t CentsOf(int64_t milliEuros);
    // Cents as euros with two decimals: "0.36", "-1.05".
    static std::string EuroText(int64_t cents);

    enum class LoadResult
    {
        Ok,
        Missing,
        Failed
    };
    // The whole log, bounded.
    LoadResult LoadLog(std::string& data);

  private:
    // Reads every record of the log and adds the costs of the period; its
    // rows are appended when asked for. False when a record cannot be read.
    bool CollectRows(const std::string& data, double from, double to, std::vector<CBillRow>* rows,
                     int64_t& milliSum) const;
    // The markup of the bill, appended to m_strHtml.
    void WriteBillHeader(bool grouped, double from, double to);
    void WriteColumnHeader(bool grouped, bool printOnly);
    void WriteRowStart();
    void WriteCellSeparator();
    void WriteCell(const std::string& text, bool left, const char* unit = "");
    void WriteRowEnd();
    void WriteRuleLine(bool grouped);
    void WriteGroupHeader(const std::string& name);
    void WriteRow(const CBillRow& row, bool grouped);
    void WriteSumLine(const char* label, int64_t cents, const char* unit, int span);
    void WriteBillFoot();
    void WriteUngroupedBill(const std::vector<CBillRow>& rows, double from, double to);
    void WriteGroupedBill(double from, double to);

    std::string m_strHtml;
    bool m_bSortByProvider = false;
    CTarifSettings* m_pSettings = nullptr;
    std::string m_szLogPath;
    std::string m_szBillPath;
    std::vector<CBillRow> m_aBillRows;
};
