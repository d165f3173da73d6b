#pragma once
#include "rasdial/RavikExport.h"

#include <string>
#include <vector>

// How the exchange reads a dial string: the numbers it may take for the one
// dialled. Shared by the premium-number guard and the connection watch, so
// both read pauses, service codes, "+" and call-by-call prefixes alike.
class RAVIK_EXPORT CDialString
{
  public:
    // The digits as dialled, cut where dialling may start afresh: at a pause
    // ("," or "W", e.g. after the outside-line digit), a switch of the
    // dialling mode ("P", "T"), the hook flash ("!"), a wait for a quiet
    // line ("@") or for the billing tone ("$"), and behind a service code
    // ("#31#", "*31#"), whose digits are no part of the number. A "#" after
    // which nothing is dialled ends the dialling. "+" dials as "00"; blanks,
    // "-", "/", brackets and other letters are not dialled. False when a
    // code is not closed by "#": then nobody can tell where the number begins.
    static bool Split(const std::string& text, std::vector<std::string>& pieces);

    // Every number the pieces may reach the exchange as: the digits from the
    // first piece on and from each later piece on, with "+49" and "0049"
    // turned into the trunk "0", and each of them once more behind each
    // call-by-call prefix it begins with ("010xy", "0100xy", "019xx",
    // "019xxxx"; a number of the length of the product's own numbers that
    // begins with "019" is such a number as it stands).
    static std::vector<std::string> Numbers(const std::vector<std::string>& pieces);

    // Split, then Numbers; false (and no numbers) when the text cannot be read.
    static bool Read(const std::string& text, std::vector<std::string>& numbers);

    // The digits behind each call-by-call prefix they may begin with, as
    // they stand (no "0049" turned, no exception for the product's own numbers).
    static std::vector<std::string> BehindCarrier(const std::string& digits);

    // Every number the exchange may take when `prefix` (the outside-line
    // digits of the settings) is dialled right before `number`: the
    // number's own (Numbers), and unless the prefix is one outside-line
    // digit (one digit, whatever dialling-mode letters, service codes and
    // pauses stand around it: "P0,w", "*31#0,"), those of both joined, from
    // their start and from behind the prefix's first digit, which may be an
    // outside-line digit. False (and no numbers) when either text cannot be read.
    static bool OnTheLine(const std::string& prefix, const std::string& number,
                          std::vector<std::string>& numbers);
};
