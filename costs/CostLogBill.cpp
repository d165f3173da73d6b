#include "costs/CostLog.h"

#include "platform/base/DateText.h"
#include "platform/base/Files.h"
#include "platform/base/StringTable.h"
#include "platform/shell/Browser.h"
#include "settings/Settings.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <map>
#include <span>
#include <utility>
#include <vector>

namespace
{
constexpr unsigned kScreenCss = 5555;
constexpr unsigned kPrintCss = 5556;
constexpr unsigned kDisclaimer = 5605;
// a print page holds the column header and this many rows
constexpr int kRowsPerPrintPage = 55;
// about what the markup of one row takes
constexpr size_t kRowBytes = 600;
// the bill goes to its file in blocks of this size
constexpr size_t kFlushBytes = 256 * 1024;
// the most a grouped bill keeps in memory of the rows that wait for their turn
constexpr uint64_t kBatchBytes = 4u << 20;
// a reading of this few providers finds a name without the tree
constexpr size_t kNamesComparedInTurn = 4;
// DD.MM.YYYY HH:MM:SS
constexpr size_t kStartTextBytes = 19;

constexpr std::string_view kTable =
    "<TABLE width=\"649\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\">\n";
constexpr std::string_view kCellSeparator = "<TD class=\"r\"></TD>";
constexpr std::string_view kLeftCell = "<TD class=\"a n\" align=\"left\">&nbsp;";
constexpr std::string_view kRightCell = "<TD class=\"a n\" align=\"right\">";

struct Column
{
    const char* title;
    int width;
    bool left;
};
constexpr Column kColumns[] = {{"Beginn", 110, false},   {"Dauer", 50, false},
                               {"Takt", 28, false},      {"Verb.geb.", 52, false},
                               {"Einwahl", 45, false},   {"Tarifname", 225, true},
                               {"Rufnummer", 70, false}, {"Kosten", 60, false}};
constexpr Column kGroupColumns[] = {{"Beginn", 160, false}, {"Dauer", 90, false},
                                    {"Takt", 78, false},    {"Verb.geb.", 72, false},
                                    {"Einwahl", 65, false}, {"Rufnummer", 96, false},
                                    {"Kosten", 80, false}};
// every column between two one-pixel rule columns
constexpr int kSpan = 2 * static_cast<int>(std::size(kColumns)) + 1;
constexpr int kGroupSpan = 2 * static_cast<int>(std::size(kGroupColumns)) + 1;

// The table of the rows: fixed columns of the given widths, each between
// two one-pixel rule columns, so a long text never moves the rules.
std::string GridStart(std::span<const Column> columns)
{
    std::string html = "<TABLE width=\"649\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\" "
                       "style=\"table-layout:fixed\">\n<COLGROUP><COL width=\"1\">";
    for (const Column& column : columns)
        html += "<COL width=\"" + std::to_string(column.width) + "\"><COL width=\"1\">";
    return html + "</COLGROUP>\n";
}

// The entity that stands for a byte that would be markup; empty for any other.
constexpr std::string_view EntityOf(char c)
{
    switch (c)
    {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '"':
        return "&quot;";
    case '\'':
        return "&#39;";
    default:
        return {};
    }
}
constexpr size_t kMaxEntityBytes = 6;

constexpr std::array<bool, 256> kStandsForItself = []
{
    std::array<bool, 256> plain{};
    for (size_t c = 0; c < plain.size(); ++c)
        plain[c] = EntityOf(static_cast<char>(c)).empty();
    return plain;
}();

// Texts from the tariff data or an imported log never become markup: the
// text escaped at `out`, which has room for kMaxEntityBytes a byte; gives
// the end of what was written.
char* CopyEscaped(char* out, std::string_view text)
{
    for (const char c : text)
    {
        if (kStandsForItself[static_cast<unsigned char>(c)])
            *out++ = c;
        else
        {
            const std::string_view entity = EntityOf(c);
            std::memcpy(out, entity.data(), entity.size());
            out += entity.size();
        }
    }
    return out;
}

void AppendEscaped(std::string& out, std::string_view text)
{
    const size_t size = out.size();
    out.resize(size + kMaxEntityBytes * text.size());
    out.resize(static_cast<size_t>(CopyEscaped(out.data() + size, text) - out.data()));
}

// The markup of a row, made in room of its own: every fixed piece is
// copied with a size known when compiled, so a row costs no call per piece.
class RowText
{
  public:
    void Add(std::string_view text)
    {
        if (text.empty())
            return; // an empty view may have no bytes to copy from
        std::memcpy(m_end, text.data(), text.size());
        m_end += text.size();
    }
    void AddEscaped(std::string_view text) { m_end = CopyEscaped(m_end, text); }
    std::string_view Text() const
    {
        return std::string_view(m_text, static_cast<size_t>(m_end - m_text));
    }

  private:
    // the fixed markup, and every field escaped at its longest
    char m_text[1024 + 8 * kMaxEntityBytes * CCostLogRecord::kMaxFieldBytes];
    char* m_end = m_text;
};

std::string Escape(std::string_view text)
{
    std::string out;
    AppendEscaped(out, text);
    return out;
}

std::string ShortDateTime(double date)
{
    return platform::ShortDateText(date) + "   " + platform::ShortTimeText(date) + ":00";
}

std::string LongDateTime(double date)
{
    return platform::ShortDateText(date) + " " + platform::LongTimeText(date);
}

std::string RuleLine(int span)
{
    return "<TR><TD colspan=\"" + std::to_string(span) + "\" class=\"l\"></TD></TR>\n";
}

// The row of a record, its start shown as DD.MM.YYYY HH:MM:SS in `startText`.
CBillRow MakeRow(const CCostLogRecord& record, const CCostLogRecord::Start& start,
                 char (&startText)[kStartTextBytes])
{
    const auto two = [&startText](size_t at, int value)
    {
        startText[at] = static_cast<char>('0' + value / 10);
        startText[at + 1] = static_cast<char>('0' + value % 10);
    };
    two(0, start.day);
    startText[2] = '.';
    two(3, start.month);
    startText[5] = '.';
    two(6, start.year / 100);
    two(8, start.year % 100);
    startText[10] = ' ';
    two(11, start.hour);
    startText[13] = ':';
    two(14, start.minute);
    startText[16] = ':';
    two(17, start.second);
    CBillRow row;
    row.start = std::string_view(startText, kStartTextBytes);
    row.duration = record.Get(CCostLogRecord::kDuration);
    row.takt = record.Get(CCostLogRecord::kTakt);
    row.price = record.Get(CCostLogRecord::kPrice);
    row.dialInFee = record.Get(CCostLogRecord::kDialInFee);
    row.name = record.Get(CCostLogRecord::kName);
    row.number = record.Get(CCostLogRecord::kNumber);
    row.cost = record.Get(CCostLogRecord::kCost);
    return row;
}

// Creates or empties a style sheet and writes its text. The bill's files
// are made anew for every bill, so unlike the log they are not flushed to
// the disk, which would wait for the last bill's bytes.
void WriteBillFile(const std::string& path, const std::string& text)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    bool ok = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    ok = file && std::fclose(file) == 0 && ok;
    if (!ok)
        CLogFile::TellWriteFailed();
}
} // namespace

void CCostLog::WriteBillHeader(bool grouped, double from, double to)
{
    m_strHtml += "<!DOCTYPE html>\n<HTML>\n<HEAD>\n"
                 "<META http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">\n"
                 "<TITLE>Kosten </TITLE>\n";
    if (!grouped)
        m_strHtml += "<LINK rel=\"stylesheet\" type=\"text/css\" href=\"screen.css\" "
                     "media=\"screen\">\n"
                     "<LINK rel=\"stylesheet\" type=\"text/css\" href=\"print.css\" "
                     "media=\"print\">\n";
    m_strHtml += "<STYLE type=\"text/css\">\n"
                 ".a {font-size:11px; color:#000000; "
                 "font-family:Arial,Helvetica,'DejaVu Sans Condensed',sans-serif;}\n"
                 ".n {white-space:nowrap; overflow:hidden;}\n"
                 ".r {width:1px; background-color:#000000;}\n"
                 ".l {height:1px; background-color:#000000;}\n"
                 ".v {font-family:Verdana,Arial,Helvetica,sans-serif;}\n"
                 "</STYLE>\n</HEAD>\n"
                 "<BODY bgcolor=\"#FFFFFF\" style=\"margin:1px\">\n<CENTER>\n";
    m_strHtml += kTable;
    m_strHtml += "<TR><TD align=\"left\"><IMG src=\"logo.gif\" width=\"64\" height=\"95\" "
                 "alt=\"Logo\"></TD>\n"
                 "<TD align=\"center\"><IMG src=\"rechnung.gif\" width=\"468\" height=\"60\" "
                 "alt=\"Banner\"></TD>\n"
                 "<TD align=\"right\"><IMG src=\"wirbo.gif\" width=\"91\" height=\"95\" "
                 "alt=\"\"></TD></TR>\n</TABLE>\n";
    m_strHtml += kTable;
    m_strHtml += "<TR><TD class=\"a\" height=\"24\"><B>";
    if (grouped)
        m_strHtml += "Kosten vom " + LongDateTime(from) + " bis " + LongDateTime(to);
    else
        m_strHtml += "Kosten vom " + ShortDateTime(from) + " bis " + ShortDateTime(to);
    m_strHtml += "</B></TD></TR>\n</TABLE>\n";
}

void CCostLog::WriteColumnHeader(bool grouped, bool printOnly)
{
    const int span = grouped ? kGroupSpan : kSpan;
    const char* id = printOnly ? " id=\"Print\"" : "";
    if (printOnly)
        m_strHtml += "<TR id=\"Print\" style=\"page-break-before:always\"><TD colspan=\"" +
                     std::to_string(span) + "\" class=\"l\"></TD></TR>\n";
    else
        WriteRuleLine(grouped);
    m_strHtml += std::string("<TR") + id + ">";
    WriteCellSeparator();
    bool firstColumn = true;
    for (const Column& column :
         grouped ? std::span<const Column>(kGroupColumns) : std::span<const Column>(kColumns))
    {
        if (!firstColumn)
            WriteCellSeparator();
        firstColumn = false;
        m_strHtml += "<TD class=\"a n\" bgcolor=\"#c6c3c6\" width=\"" +
                     std::to_string(column.width) + "\" align=\"" +
                     (column.left ? "left" : "right") + "\">" + column.title + "</TD>";
    }
    WriteRowEnd();
    m_strHtml += std::string("<TR") + id + "><TD colspan=\"" + std::to_string(span) +
                 "\" class=\"l\"></TD></TR>\n";
    if (!printOnly && !grouped)
    {
        m_strHtml += "<TR><TD colspan=\"" + std::to_string(span) +
                     "\" height=\"10\" bgcolor=\"#FFFFFF\"></TD></TR>\n";
        WriteRuleLine(grouped);
    }
}

void CCostLog::WriteCellSeparator()
{
    m_strHtml += kCellSeparator;
}

void CCostLog::WriteRowEnd()
{
    WriteCellSeparator();
    m_strHtml += "</TR>\n";
}

void CCostLog::WriteRuleLine(bool grouped)
{
    static const std::string rule = RuleLine(kSpan);
    static const std::string groupRule = RuleLine(kGroupSpan);
    m_strHtml += grouped ? groupRule : rule;
}

void CCostLog::WriteGroupHeader(std::string_view name)
{
    m_strHtml += kTable;
    m_strHtml += "<TR><TD class=\"a\" height=\"20\"><B>Tarifname : ";
    AppendEscaped(m_strHtml, name);
    m_strHtml += "</B></TD></TR>\n</TABLE>\n";
    m_strHtml += GridStart(kGroupColumns);
    WriteColumnHeader(true, false);
}

void CCostLog::WriteRow(const CBillRow& row, bool grouped)
{
    RowText text;
    // every cell, as every column, is followed by a rule column
    const auto cell = [&text](std::string_view field, std::string_view unit = {})
    {
        text.Add(kRightCell);
        text.AddEscaped(field);
        text.Add(unit);
        text.Add("</TD>");
        text.Add(kCellSeparator);
    };
    text.Add("<TR>");
    text.Add(kCellSeparator);
    cell(row.start);
    cell(row.duration);
    cell(row.takt);
    cell(row.price, " Ct");
    cell(row.dialInFee, " Ct");
    if (!grouped)
    {
        text.Add(kLeftCell);
        text.AddEscaped(row.name);
        text.Add("</TD>");
        text.Add(kCellSeparator);
    }
    cell(row.number);
    cell(row.cost, " EUR");
    text.Add("</TR>\n");
    m_strHtml += text.Text();
}

void CCostLog::WriteSumLine(const char* label, int64_t cents, const char* unit, int span)
{
    m_strHtml += "<TR><TD colspan=\"" + std::to_string(span) +
                 "\" class=\"a v\" align=\"right\" height=\"20\"><B>" + label + "</B> " +
                 EuroText(cents) + unit + "</TD></TR>\n";
}

void CCostLog::WriteBillFoot()
{
    const std::string help = CSettings::GetServer(platform::servers::kHelpPages).Url();
    m_strHtml += "<BR>\n";
    m_strHtml += kTable;
    m_strHtml += "<TR><TD class=\"a\"><B>Anfallende Grundgeb&uuml;hren werden nicht mit "
                 "aufgef&uuml;hrt</B><BR><BR>\n";
    m_strHtml += platform::ProgramString(kDisclaimer);
    m_strHtml += "<A href=\"" + Escape(help) + "\">" + Escape(help) + "</A>.</TD></TR>\n";
    m_strHtml += "</TABLE>\n</CENTER>\n</BODY>\n</HTML>\n";
}

void CCostLog::FlushHtml()
{
    WriteToBill(m_strHtml);
    m_strHtml.clear();
}

void CCostLog::WriteToBill(std::string_view bytes)
{
    if (m_pBillFile && !bytes.empty() &&
        std::fwrite(bytes.data(), 1, bytes.size(), m_pBillFile) != bytes.size())
        m_bBillFailed = true;
}

bool CCostLog::WriteUngroupedBill(CCostLogReader& reader, double from, double to)
{
    WriteBillHeader(false, from, to);
    m_strHtml += GridStart(kColumns);
    WriteColumnHeader(false, false);
    int pageRows = 0;
    int64_t milli = 0;
    bool first = true;
    const auto row =
        [&](const CCostLogRecord& record, const CCostLogRecord::Start& start, int64_t cost)
    {
        if (!first)
            WriteRuleLine(false);
        first = false;
        if (++pageRows > kRowsPerPrintPage)
        {
            pageRows = 0;
            WriteColumnHeader(false, true);
        }
        char startText[kStartTextBytes];
        WriteRow(MakeRow(record, start, startText), false);
        milli += cost;
        if (m_strHtml.size() >= kFlushBytes)
            FlushHtml();
    };
    if (!ForEachInPeriod(reader, Period(from, to), row))
        return false;
    WriteRuleLine(false);
    WriteSumLine("Summe:", CentsOf(milli), "&nbsp; &nbsp;EUR", kSpan);
    m_strHtml += "</TABLE>\n";
    WriteBillFoot();
    return true;
}

// The rows are ordered by provider name, byte by byte, and keep log order
// within one provider. Neither the rows nor the bill are held in memory: a
// first reading checks every record and finds where each provider's rows
// lie in the log; then each provider's rows are read again from there.
// Providers whose rows take little room share one reading, all but the
// first of them collected in memory up to kBatchBytes.
bool CCostLog::WriteGroupedBill(CCostLogReader& reader, double from, double to)
{
    const Period period(from, to);
    BillGroups groups;
    if (!FindBillGroups(reader, period, groups))
        return false;
    WriteBillHeader(true, from, to);
    int64_t totalCents = 0;
    for (auto batchBegin = groups.begin(); batchBegin != groups.end();)
    {
        auto batchEnd = std::next(batchBegin);
        for (uint64_t waiting = 0;
             batchEnd != groups.end() && waiting + batchEnd->second.bytes <= kBatchBytes;
             ++batchEnd)
            waiting += batchEnd->second.bytes;
        if (!WriteBillGroups(reader, period, groups, batchBegin, batchEnd, totalCents))
            return false;
        batchBegin = batchEnd;
    }
    if (!groups.empty())
    {
        m_strHtml += kTable;
        // the total adds the subtotals as they are shown
        WriteSumLine("Gesamtsumme:", totalCents, "&nbsp;&nbsp;&nbsp;EUR", 1);
        m_strHtml += "</TABLE>\n";
    }
    WriteBillFoot();
    return true;
}

bool CCostLog::FindBillGroups(CCostLogReader& reader, const Period& period, BillGroups& groups)
{
    const auto group = [&](const CCostLogRecord& record, const CCostLogRecord::Start&, int64_t)
    {
        const std::string_view name = record.Get(CCostLogRecord::kName);
        auto found = groups.find(name);
        if (found == groups.end())
        {
            found = groups.emplace(std::string(name), BillGroup()).first;
            found->second.first = reader.Offset() - record.raw.size();
            found->second.scrambled = found->first;
            Scramble(found->second.scrambled);
        }
        found->second.end = reader.Offset();
        // no text grows by more than kMaxEntityBytes times when escaped
        found->second.bytes += kRowBytes + kMaxEntityBytes * record.raw.size();
    };
    return ForEachInPeriod(reader, period, group);
}

bool CCostLog::WriteBillGroups(CCostLogReader& reader, const Period& period, BillGroups& groups,
                               BillGroups::iterator begin, BillGroups::iterator end,
                               int64_t& totalCents)
{
    std::vector<BillGroups::iterator> batch;
    uint64_t firstOffset = UINT64_MAX;
    uint64_t endOffset = 0;
    for (auto it = begin; it != end; ++it)
    {
        it->second.slot = static_cast<int>(batch.size());
        batch.push_back(it);
        firstOffset = std::min(firstOffset, it->second.first);
        endOffset = std::max(endOffset, it->second.end);
    }
    // the place of a name, as a record stores it, in this reading; -1 when it has none
    std::string name;
    const auto slotOf = [&](std::string_view stored, bool plain)
    {
        if (batch.size() <= kNamesComparedInTurn)
        {
            for (size_t slot = 0; slot < batch.size(); ++slot)
                if ((plain ? batch[slot]->first : batch[slot]->second.scrambled) == stored)
                    return static_cast<int>(slot);
            return -1;
        }
        name.assign(stored);
        if (!plain)
            Unscramble(name);
        const auto found = groups.find(name);
        return found == groups.end() ? -1 : found->second.slot;
    };

    std::vector<int64_t> milli(batch.size(), 0);
    WriteGroupHeader(batch[0]->first);
    if (!reader.Seek(firstOffset))
        return false;
    CCostLogRecord record;
    while (reader.Offset() < endOffset)
    {
        // the records of other providers are only stepped over
        std::string_view stored;
        bool plain = false;
        size_t length = 0;
        if (reader.PeekName(stored, plain, length) && slotOf(stored, plain) < 0)
        {
            reader.Skip(length);
            continue;
        }
        const CCostLogReader::Result result = reader.Next(record);
        if (result == CCostLogReader::Result::End)
            break; // the log was emptied meanwhile
        if (result != CCostLogReader::Result::Record)
            return false;
        CCostLogRecord::Start start;
        int64_t cost = 0;
        const int slot = slotOf(record.Get(CCostLogRecord::kName), true);
        if (slot < 0 || !ReadCost(record, start, cost) || !period.Contains(start))
            continue;
        BillGroup& group = batch[static_cast<size_t>(slot)]->second;
        // the rows of the first group go straight to the bill
        if (slot > 0)
            std::swap(m_strHtml, group.rows);
        char startText[kStartTextBytes];
        WriteRow(MakeRow(record, start, startText), true);
        WriteRuleLine(true);
        if (slot > 0)
            std::swap(m_strHtml, group.rows);
        else if (m_strHtml.size() >= kFlushBytes)
            FlushHtml();
        milli[static_cast<size_t>(slot)] += cost;
    }

    for (size_t slot = 0; slot < batch.size(); ++slot)
    {
        BillGroup& group = batch[slot]->second;
        if (slot > 0)
        {
            WriteGroupHeader(batch[slot]->first);
            FlushHtml();
            WriteToBill(group.rows);
            group.rows = std::string();
        }
        const int64_t cents = CentsOf(milli[slot]);
        WriteSumLine("Summe:", cents, "&nbsp; &nbsp;EUR", kGroupSpan);
        m_strHtml += "</TABLE>\n";
        totalCents += cents;
        group.slot = -1;
    }
    return true;
}

bool CCostLog::ShowBill(double from, double to)
{
    BuildPaths();
    if (m_szBillPath.empty())
        return false;
    m_strHtml.clear();
    const std::string folder = platform::DirName(platform::NativePath(m_szBillPath));
    WriteBillFile(platform::JoinPath(folder, "print.css"), platform::ProgramString(kPrintCss));
    WriteBillFile(platform::JoinPath(folder, "screen.css"), platform::ProgramString(kScreenCss));
    // created or emptied before the log is read: a bill that cannot be made stays empty
    const std::string billPath = platform::NativePath(m_szBillPath);
    m_pBillFile = std::fopen(billPath.c_str(), "wb");
    m_bBillFailed = !m_pBillFile;
    if (m_pBillFile)
        std::setvbuf(m_pBillFile, nullptr, _IONBF, 0); // written in blocks of our own
    m_strHtml.reserve(kFlushBytes + kFlushBytes / 4);

    std::optional<CCostLogReader> reader;
    const LoadResult loaded = OpenLog(reader);
    if (loaded == LoadResult::Missing)
    {
        SetPath(m_szLogPath);
        CreateIfMissing();
        reader.emplace(std::string_view());
    }
    bool ok =
        loaded != LoadResult::Failed && (m_bSortByProvider ? WriteGroupedBill(*reader, from, to)
                                                           : WriteUngroupedBill(*reader, from, to));
    if (ok)
        FlushHtml();
    m_strHtml = std::string();
    if (m_pBillFile && std::fclose(m_pBillFile) != 0)
        m_bBillFailed = true;
    m_pBillFile = nullptr;
    if (!ok)
    {
        // the rows written before the unreadable record are taken back
        SetPath(m_szBillPath);
        Create();
        return false;
    }
    if (m_bBillFailed)
        TellWriteFailed();
    platform::OpenLocalFile(m_szBillPath);
    return true;
}
