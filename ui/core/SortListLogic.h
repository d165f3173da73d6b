#pragma once
#include <string>
#include <vector>

// The sortable list's rules, without the control: its headings text, how a
// column compares, and its column widths as the profile keeps them.
struct CListHeading
{
    std::string text;
    int width;
};

// "Anm.,36;Preis,47" -> {"Anm.", 36}, {"Preis", 47}; false when a pair has
// no width.
bool ParseListHeadings(const std::string& headings, std::vector<CListHeading>& out);

enum class CSortKind
{
    Number,
    Date,
    Text
};

// How a column sorts, decided once for the whole column so that every pair
// of rows compares the same way: columns 1 and 2 (price and speed) and
// columns whose texts are all digits sort as numbers, columns of dates in
// the form dd/mm/yyyy as dates, the rest as texts.
CSortKind SortKindOfColumn(int column, const std::vector<std::string>& texts);
// -1, 0 or 1. Numbers read with "," as the decimal point up to the first
// character that belongs to no number ("2,50 Ct" is 2.5).
int CompareSortTexts(const std::string& a, const std::string& b, CSortKind kind);
// The number a text of a column of numbers sorts by, as CompareSortTexts
// reads it: a list of thousands reads each text once.
double SortNumberOf(const std::string& text);

// The profile value of the column widths: a 32-bit count and one 32-bit
// width per column, little-endian. False (and nothing changed) when the
// value is damaged or counts another number of columns.
bool DecodeColumnWidths(const std::string& value, size_t columns, std::vector<int>& widths);
std::string EncodeColumnWidths(const std::vector<int>& widths);
