#pragma once
#include "settings/AutostartItem.h"
#include "settings/RasEntryItem.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// The record texts of the dialer-protection items: records end with "\n",
// fields with "\t\t\t"; text after the last end mark is neither.
//
// Names in these records come from outside programs (phonebook entries, Run
// values), so a field is escaped before it goes in: a tab, a line feed, a
// zero byte, the item separator "*###*" and the escape byte itself are written
// as the escape byte 0x01 and one letter. A field without these reads as it always did.
//
// A prefix line is split at its last comma, so a comma in its description
// is escaped too ("\x01c"), on the store and in the line the settings keep;
// SplitPreselectionLine gives both parts back as they were typed.
class CProtectedRecords
{
  public:
    static std::string EscapeField(std::string_view field);
    static std::string UnescapeField(std::string_view field);

    // One record: every field escaped and ended with "\t\t\t", then "\n".
    static std::string MakeRecord(std::initializer_list<std::string_view> fields);
    // A prefix line "prefix,description\n".
    static std::string MakePreselectionRecord(std::string_view prefix,
                                              std::string_view description);
    // A prefix line as the settings keep it, split at its last comma: the
    // prefix, and the description unescaped (empty without a comma).
    static void SplitPreselectionLine(const std::string& line, std::string& prefix,
                                      std::string& description);

    // The records of a text, without their "\n".
    static std::vector<std::string> SplitRecords(std::string_view text);
    // The fields of a record, unescaped.
    static std::vector<std::string> SplitFields(std::string_view record);

    // Records of two fields (name, number) give one item each.
    static void ParseNameNumberList(std::string_view text, CRasEntryList& list);
    // Records of three fields (name, number, flag) with a flag other than 0.
    static void ParseAllowedEntryList(std::string_view text, CRasEntryList& list);
    // Records of three fields (name, path or command, source type).
    static void ParseAutostartList(std::string_view text, CAutostartList& list);
    // Every prefix line whole: the prefix unescaped, the description with
    // only its commas and escape bytes escaped, so its last comma stays the
    // one between the two.
    static std::vector<std::string> ParsePreselectionList(std::string_view text);

    static constexpr std::string_view kFieldEnd = "\t\t\t";
    static constexpr char kRecordEnd = '\n';
    static constexpr std::string_view kItemSeparator = "*###*";
    static constexpr char kEscape = '\x01';
};
