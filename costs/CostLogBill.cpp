#include "costs/CostLog.h"

#include "platform/base/DateText.h"
#include "platform/base/Files.h"
#include "platform/base/StringTable.h"
#include "platform/shell/Browser.h"
#include "settings/Settings.h"

#include <algorithm>
#include <span>

namespace
{
constexpr unsigned kScreenCss = 5555;
constexpr unsigned kPrintCss = 5556;
constexpr unsigned kDisclaimer = 5605;
// a print page holds the column header and this many rows
constexpr int kRowsPerPrintPage = 55;
// about what the markup of one row takes
constexpr size_t kRowBytes = 600;

constexpr const char* kTable =
    "<TABLE width=\"649\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\">\n";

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

// Texts from the tariff data or an imported log never become markup.
void AppendEscaped(std::string& out, std::string_view text)
{
    for (const char c : text)
    {
        switch (c)
        {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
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

// Creates or empties the file, then appends the text, as every bill file is written.
void WriteBillFile(CLogFile& file, const std::string& path, const std::string& text)
{
    file.SetPath(path);
    file.Create();
    file.AppendText(text);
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

void CCostLog::WriteRowStart()
{
    m_strHtml += "<TR>";
    WriteCellSeparator();
}

void CCostLog::WriteCellSeparator()
{
    m_strHtml += "<TD class=\"r\"></TD>";
}

void CCostLog::WriteCell(const std::string& text, bool left, const char* unit)
{
    m_strHtml +=
        left ? "<TD class=\"a n\" align=\"left\">&nbsp;" : "<TD class=\"a n\" align=\"right\">";
    AppendEscaped(m_strHtml, text);
    m_strHtml += unit;
    m_strHtml += "</TD>";
}

void CCostLog::WriteRowEnd()
{
    WriteCellSeparator();
    m_strHtml += "</TR>\n";
}

void CCostLog::WriteRuleLine(bool grouped)
{
    m_strHtml += "<TR><TD colspan=\"" + std::to_string(grouped ? kGroupSpan : kSpan) +
                 "\" class=\"l\"></TD></TR>\n";
}

void CCostLog::WriteGroupHeader(const std::string& name)
{
    m_strHtml += kTable;
    m_strHtml += "<TR><TD class=\"a\" height=\"20\"><B>Tarifname : " + Escape(name) +
                 "</B></TD></TR>\n</TABLE>\n";
    m_strHtml += GridStart(kGroupColumns);
    WriteColumnHeader(true, false);
}

void CCostLog::WriteRow(const CBillRow& row, bool grouped)
{
    WriteRowStart();
    WriteCell(row.start, false);
    WriteCellSeparator();
    WriteCell(row.duration, false);
    WriteCellSeparator();
    WriteCell(row.takt, false);
    WriteCellSeparator();
    WriteCell(row.price, false, " Ct");
    WriteCellSeparator();
    WriteCell(row.dialInFee, false, " Ct");
    WriteCellSeparator();
    if (!grouped)
    {
        WriteCell(row.name, true);
        WriteCellSeparator();
    }
    WriteCell(row.number, false);
    WriteCellSeparator();
    WriteCell(row.cost, false, " EUR");
    WriteRowEnd();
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

void CCostLog::WriteUngroupedBill(const std::vector<CBillRow>& rows, double from, double to)
{
    WriteBillHeader(false, from, to);
    m_strHtml += GridStart(kColumns);
    WriteColumnHeader(false, false);
    int pageRows = 0;
    int64_t milli = 0;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        if (i > 0)
            WriteRuleLine(false);
        if (++pageRows > kRowsPerPrintPage)
        {
            pageRows = 0;
            WriteColumnHeader(false, true);
        }
        WriteRow(rows[i], false);
        milli += rows[i].costMilli;
    }
    WriteRuleLine(false);
    WriteSumLine("Summe:", CentsOf(milli), "&nbsp; &nbsp;EUR", kSpan);
    m_strHtml += "</TABLE>\n";
    WriteBillFoot();
}

void CCostLog::WriteGroupedBill(double from, double to)
{
    WriteBillHeader(true, from, to);
    int64_t total = 0;
    int64_t group = 0;
    for (size_t i = 0; i < m_aBillRows.size(); ++i)
    {
        const CBillRow& row = m_aBillRows[i];
        if (i == 0 || row.name != m_aBillRows[i - 1].name)
        {
            if (i > 0)
            {
                WriteSumLine("Summe:", CentsOf(group), "&nbsp; &nbsp;EUR", kGroupSpan);
                m_strHtml += "</TABLE>\n";
            }
            WriteGroupHeader(row.name);
            group = 0;
        }
        WriteRow(row, true);
        WriteRuleLine(true);
        group += row.costMilli;
        total += row.costMilli;
    }
    if (!m_aBillRows.empty())
    {
        WriteSumLine("Summe:", CentsOf(group), "&nbsp; &nbsp;EUR", kGroupSpan);
        m_strHtml += "</TABLE>\n";
        m_strHtml += kTable;
        // added from the rows as shown, as the costs page adds them
        WriteSumLine("Gesamtsumme:", CentsOf(total), "&nbsp;&nbsp;&nbsp;EUR", 1);
        m_strHtml += "</TABLE>\n";
    }
    WriteBillFoot();
}

bool CCostLog::ShowBill(double from, double to)
{
    BuildPaths();
    if (m_szBillPath.empty())
        return false;
    m_strHtml.clear();
    m_aBillRows.clear();
    const std::string folder = platform::DirName(platform::NativePath(m_szBillPath));
    WriteBillFile(*this, platform::JoinPath(folder, "print.css"),
                  platform::ProgramString(kPrintCss));
    WriteBillFile(*this, platform::JoinPath(folder, "screen.css"),
                  platform::ProgramString(kScreenCss));
    SetPath(m_szBillPath);
    Create();

    std::string data;
    const LoadResult loaded = LoadLog(data);
    if (loaded == LoadResult::Failed)
        return false;
    if (loaded == LoadResult::Missing)
    {
        SetPath(m_szLogPath);
        CreateIfMissing();
    }
    std::vector<CBillRow> rows;
    int64_t milli = 0;
    if (!CollectRows(data, from, to, &rows, milli))
        return false;

    if (m_bSortByProvider)
    {
        // by name, byte by byte; one provider's rows stay in log order
        m_aBillRows = std::move(rows);
        m_strHtml.reserve(m_aBillRows.size() * kRowBytes);
        std::stable_sort(m_aBillRows.begin(), m_aBillRows.end(),
                         [](const CBillRow& a, const CBillRow& b) { return a.name < b.name; });
        WriteGroupedBill(from, to);
    }
    else
    {
        m_strHtml.reserve(rows.size() * kRowBytes);
        WriteUngroupedBill(rows, from, to);
    }
    WriteBillFile(*this, m_szBillPath, m_strHtml);
    platform::OpenLocalFile(m_szBillPath);
    m_strHtml.clear();
    m_aBillRows.clear();
    return true;
}
