#include "costs/CostLog.h"

#include "platform/base/DateText.h"
#include "platform/base/Files.h"
#include "platform/base/StringTable.h"
#include "platform/shell/Browser.h"
#include "settings/Settings.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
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
// the bill goes to its file in blocks of this size
constexpr size_t kFlushBytes = 256 * 1024;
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

// The bytes a byte takes beyond itself when escaped.
constexpr std::array<unsigned char, 256> kEscapedExtra = []
{
    std::array<unsigned char, 256> extra{};
    for (size_t c = 0; c < extra.size(); ++c)
        if (const std::string_view entity = EntityOf(static_cast<char>(c)); !entity.empty())
            extra[c] = static_cast<unsigned char>(entity.size() - 1);
    return extra;
}();

size_t EscapedSize(std::string_view text)
{
    size_t size = text.size();
    for (const char c : text)
        size += kEscapedExtra[static_cast<unsigned char>(c)];
    return size;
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

// What RowText would hold, counted without making it.
class RowLength
{
  public:
    void Add(std::string_view text) { m_size += text.size(); }
    void AddEscaped(std::string_view text) { m_size += EscapedSize(text); }
    size_t Size() const { return m_size; }

  private:
    size_t m_size = 0;
};

// The markup of a row into RowText, or its length into RowLength.
template <class Out> void MarkupRow(Out& text, const CBillRow& row, bool grouped)
{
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
}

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

// Creates or empties a style sheet and writes its text; one that holds the
// text already is left as it is, as emptying and writing a file costs far
// more than reading it. The bill's files are made anew for every bill, so
// unlike the log they are not flushed to the disk, which would wait for
// the last bill's bytes.
void WriteBillFile(const std::string& path, const std::string& text)
{
    std::string held;
    if (platform::ReadWholeFile(path, held, text.size() + 1) && held == text)
        return;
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
    WriteRuleLine(grouped, m_strHtml);
}

void CCostLog::WriteRuleLine(bool grouped, std::string& out)
{
    static const std::string rule = RuleLine(kSpan);
    static const std::string groupRule = RuleLine(kGroupSpan);
    out += grouped ? groupRule : rule;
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
    MarkupRow(text, row, grouped);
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

void CCostLog::WriteToBillAt(uint64_t offset, std::string_view bytes)
{
    if (!m_pBillFile)
        return;
    const int fd = ::fileno(m_pBillFile);
    while (!bytes.empty())
    {
        const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            m_bBillFailed = true;
            return;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
        offset += static_cast<uint64_t>(n);
    }
}

// The rows are ordered by provider name, byte by byte, and keep log order
// within one provider. Neither the rows nor the bill are held in memory: a
// first reading checks every record and measures each provider's rows, so
// every part of the bill has its place before any row is made; a second
// reading makes each row and writes it at its provider's place, a batch at
// a time.
bool CCostLog::WriteGroupedBill(CCostLogReader& reader, double from, double to)
{
    const Period period(from, to);
    BillGroups groups;
    uint64_t first = 0, end = 0;
    if (!MeasureBillGroups(reader, period, groups, first, end))
        return false;
    WriteBillHeader(true, from, to);
    FlushHtml();
    uint64_t at = 0;
    if (m_pBillFile)
    {
        const long written = std::ftell(m_pBillFile);
        m_bBillFailed = m_bBillFailed || written < 0;
        at = written < 0 ? 0 : static_cast<uint64_t>(written);
    }
    // each provider's head, rows and subtotal
    int64_t totalCents = 0;
    for (auto& [name, group] : groups)
    {
        WriteGroupHeader(name);
        WriteToBillAt(at, m_strHtml);
        at += m_strHtml.size();
        m_strHtml.clear();
        group.at = at;
        at += group.rowBytes;
        group.end = at;
        const int64_t cents = CentsOf(group.milli);
        WriteSumLine("Summe:", cents, "&nbsp; &nbsp;EUR", kGroupSpan);
        m_strHtml += "</TABLE>\n";
        WriteToBillAt(at, m_strHtml);
        at += m_strHtml.size();
        m_strHtml.clear();
        totalCents += cents;
    }
    if (!groups.empty() && !WriteBillRows(reader, period, groups, first, end))
        return false;
    // the rest goes on behind the last group
    if (m_pBillFile && std::fseek(m_pBillFile, static_cast<long>(at), SEEK_SET) != 0)
        m_bBillFailed = true;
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

bool CCostLog::MeasureBillGroups(CCostLogReader& reader, const Period& period, BillGroups& groups,
                                 uint64_t& from, uint64_t& to)
{
    std::string rule;
    WriteRuleLine(true, rule);
    const size_t ruleBytes = rule.size();
    bool any = false;
    const auto measure =
        [&](const CCostLogRecord& record, const CCostLogRecord::Start& start, int64_t milli)
    {
        const std::string_view name = record.Get(CCostLogRecord::kName);
        auto found = groups.find(name);
        if (found == groups.end())
            found = groups.emplace(std::string(name), BillGroup()).first;
        char startText[kStartTextBytes];
        RowLength length;
        MarkupRow(length, MakeRow(record, start, startText), true);
        found->second.rowBytes += length.Size() + ruleBytes;
        found->second.milli += milli;
        if (!any)
            from = reader.Offset() - record.raw.size();
        any = true;
        to = reader.Offset();
    };
    return ForEachInPeriod(reader, period, measure);
}

bool CCostLog::WriteBillRows(CCostLogReader& reader, const Period& period, BillGroups& groups,
                             uint64_t from, uint64_t to)
{
    // Rows wait in one buffer with the group each belongs to; the rows of
    // one group in a batch go to its place in one write.
    struct Waiting
    {
        BillGroup* group;
        size_t begin;
        size_t size;
    };
    std::string rows;
    rows.reserve(kFlushBytes + sizeof(RowText));
    std::vector<Waiting> waiting;
    std::vector<iovec> pieces;
    const auto writeWaiting = [&]
    {
        std::stable_sort(waiting.begin(), waiting.end(),
                         [](const Waiting& a, const Waiting& b) { return a.group < b.group; });
        for (size_t run = 0; run < waiting.size();)
        {
            BillGroup& group = *waiting[run].group;
            size_t bytes = 0;
            pieces.clear();
            for (; run < waiting.size() && waiting[run].group == &group &&
                   pieces.size() < static_cast<size_t>(IOV_MAX);
                 ++run)
            {
                pieces.push_back({rows.data() + waiting[run].begin, waiting[run].size});
                bytes += waiting[run].size;
            }
            if (group.at + bytes > group.end)
                return false; // more rows than the first reading found
            if (m_pBillFile &&
                ::pwritev(::fileno(m_pBillFile), pieces.data(), static_cast<int>(pieces.size()),
                          static_cast<off_t>(group.at)) != static_cast<ssize_t>(bytes))
                m_bBillFailed = true; // a regular file takes all or fails
            group.at += bytes;
        }
        rows.clear();
        waiting.clear();
        return true;
    };

    if (!reader.Seek(from))
        return false;
    CCostLogRecord record;
    CCostLogStarts starts;
    BillGroup* last = nullptr;
    std::string_view lastName;
    while (reader.Offset() < to)
    {
        if (reader.Next(record) != CCostLogReader::Result::Record)
            return false; // the log changed since it was measured
        CCostLogRecord::Start start;
        int64_t seconds = 0, cost = 0;
        if (!ReadCost(starts, record, start, seconds, cost))
            return false;
        if (!period.Contains(seconds))
            continue;
        // records of one provider often follow each other
        const std::string_view name = record.Get(CCostLogRecord::kName);
        if (!last || name != lastName)
        {
            const auto found = groups.find(name);
            if (found == groups.end())
                return false;
            last = &found->second;
            lastName = found->first;
        }
        char startText[kStartTextBytes];
        RowText text;
        MarkupRow(text, MakeRow(record, start, startText), true);
        const size_t begin = rows.size();
        rows += text.Text();
        WriteRuleLine(true, rows);
        waiting.push_back({last, begin, rows.size() - begin});
        if (rows.size() >= kFlushBytes && !writeWaiting())
            return false;
    }
    if (!writeWaiting())
        return false;
    // every row where the first reading placed it
    return std::all_of(groups.begin(), groups.end(),
                       [](const auto& entry) { return entry.second.at == entry.second.end; });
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
    // Written over from its start and cut to its length at the end: writing
    // into the pages of the last bill costs less than emptying the file
    // first. A bill that cannot be made is emptied.
    const std::string billPath = platform::NativePath(m_szBillPath);
    const int fd = ::open(billPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    m_pBillFile = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (fd >= 0 && !m_pBillFile)
        ::close(fd);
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
    if (m_pBillFile)
    {
        const long length = std::ftell(m_pBillFile);
        if (length < 0 || ::ftruncate(::fileno(m_pBillFile), length) != 0)
            m_bBillFailed = true;
    }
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
