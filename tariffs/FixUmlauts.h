#pragma once
#include <string>

// Turns the two-byte UTF-8 forms of U+0080..U+00FF into their one-byte
// Latin-1 codes in place, so texts from UTF-8 files (tariff data, server
// information) end up as the program's Windows-1252 bytes. A lead byte
// 0xC2 or 0xC3 without a continuation byte after it is left as it is: it is
// a letter of its own in Windows-1252 ("Â", "Ã"), and nothing after it is lost.
void FixUmlauts(std::string& text);
