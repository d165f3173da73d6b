/*
 * Turns lists of names, numbers and prefixes into one text and back. Writing escapes each field
 * first and then adds the end marks; reading splits at the marks first and unescapes afterwards,
 * and this order keeps a mark typed inside a name from being taken for a real one. The Parse
 * functions append to the list they are given and pass over records with another number of fields.
 */
#include "settings/ProtectedRecords.h"

#include "platform/base/Numbers.h"
#include "settings/ShellHelpers.h"

namespace
{
// A comma of a description, escaped, so that a prefix line's last comma is
// the one between prefix and description.
std::string EscapeCommas(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
    {
        // The literal is written in two parts because "\x01c" would be read as one hexadecimal
        // escape, c being a hexadecimal digit.
        if (c == ',')
            out += "\x01"
                   "c";
        else
            out += c;
    }
    return out;
}

// What a description keeps escaped in a prefix line: its commas and the
// escape byte itself.
std::string EscapeDescription(std::string_view description)
{
    std::string out;
    for (char c : description)
    {
        if (c == CProtectedRecords::kEscape)
            out += "\x01"
                   "1";
        else
            out += c;
    }
    return EscapeCommas(out);
}
} // namespace

std::string CProtectedRecords::EscapeField(std::string_view field)
{
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i)
    {
        const char c = field[i];
        if (c == kEscape)
            out += "\x01"
                   "1";
        else if (c == '\t')
            out += "\x01t";
        else if (c == '\n')
            out += "\x01n";
        else if (c == '\0')
            out += "\x01"
                   "0"; // a zero byte would end the stored text early
        else if (c == '*' && field.substr(i, kItemSeparator.size()) == kItemSeparator)
            out += "\x01s"; // the star that would open a separator
        else
            out += c;
    }
    return out;
}

std::string CProtectedRecords::UnescapeField(std::string_view field)
{
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i)
    {
        // An escape byte at the very end has no letter after it and is kept as it is.
        if (field[i] != kEscape || i + 1 == field.size())
        {
            out += field[i];
            continue;
        }
        switch (field[i + 1])
        {
        case '1':
            out += kEscape;
            break;
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case '0':
            out += '\0';
            break;
        case 's':
            out += '*';
            break;
        case 'c':
            out += ',';
            break;
        default: // not ours: keep the bytes as they are
            out += field[i];
            // Continues the for loop past the extra step below, so the byte after the escape byte
            // is looked at by itself in the next round.
            continue;
        }
        ++i;
    }
    return out;
}

std::string CProtectedRecords::MakeRecord(std::initializer_list<std::string_view> fields)
{
    std::string out;
    for (auto f : fields)
    {
        out += EscapeField(f);
        out += kFieldEnd;
    }
    out += kRecordEnd;
    return out;
}

std::string CProtectedRecords::MakePreselectionRecord(std::string_view prefix,
                                                      std::string_view description)
{
    // The commas come last: EscapeField would otherwise escape the escape byte of "\x01c" once
    // more. A description "a,b" is stored as "a", 0x01, "cb", which leaves the comma after the
    // prefix as the last one.
    return EscapeField(prefix) + "," + EscapeCommas(EscapeField(description)) + kRecordEnd;
}

void CProtectedRecords::SplitPreselectionLine(const std::string& line, std::string& prefix,
                                              std::string& description)
{
    std::string escaped;
    SplitAtLastComma(line, prefix, escaped);
    description = UnescapeField(escaped);
}

std::vector<std::string> CProtectedRecords::SplitRecords(std::string_view text)
{
    std::vector<std::string> out;
    size_t start = 0, end;
    // Two line feeds in a row give an empty record. Text without a line feed after it is dropped,
    // such as the blank that ends the built-in prefix list.
    while ((end = text.find(kRecordEnd, start)) != std::string_view::npos)
    {
        out.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::vector<std::string> CProtectedRecords::SplitFields(std::string_view record)
{
    std::vector<std::string> out;
    size_t start = 0, end;
    // MakeRecord of "a" and "b" gives "a\t\t\tb\t\t\t" before its line feed, which splits into
    // exactly two fields. Tabs inside a field were escaped and cannot shift this count.
    while ((end = record.find(kFieldEnd, start)) != std::string_view::npos)
    {
        out.push_back(UnescapeField(record.substr(start, end - start)));
        start = end + kFieldEnd.size();
    }
    return out;
}

void CProtectedRecords::ParseNameNumberList(std::string_view text, CRasEntryList& list)
{
    for (const auto& record : SplitRecords(text))
    {
        auto fields = SplitFields(record);
        if (fields.size() == 2)
            list.push_back(std::make_unique<CRasEntryItem>(fields[0], fields[1]));
    }
}

void CProtectedRecords::ParseAllowedEntryList(std::string_view text, CRasEntryList& list)
{
    for (const auto& record : SplitRecords(text))
    {
        auto fields = SplitFields(record);
        // The flag is only tested here and not kept in the item: a record with flag 0 leaves no
        // trace in the list.
        if (fields.size() == 3 && platform::ParseInt(fields[2]) != 0)
            list.push_back(std::make_unique<CRasEntryItem>(fields[0], fields[1]));
    }
}

void CProtectedRecords::ParseAutostartList(std::string_view text, CAutostartList& list)
{
    for (const auto& record : SplitRecords(text))
    {
        auto fields = SplitFields(record);
        if (fields.size() == 3)
            list.push_back(std::make_unique<CAutostartItem>(fields[0], fields[1],
                                                            platform::ParseInt(fields[2])));
    }
}

std::vector<std::string> CProtectedRecords::ParsePreselectionList(std::string_view text)
{
    std::vector<std::string> out;
    for (const auto& record : SplitRecords(text))
    {
        // A comma in the prefix does not disturb the split: "01,90,x" gives the prefix "01,90" and
        // the description "x".
        const size_t comma = record.rfind(',');
        if (comma == std::string::npos)
            out.push_back(UnescapeField(record));
        else
            out.push_back(
                UnescapeField(std::string_view(record).substr(0, comma)) + "," +
                EscapeDescription(UnescapeField(std::string_view(record).substr(comma + 1))));
    }
    return out;
}
