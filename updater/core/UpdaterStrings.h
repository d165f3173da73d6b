#pragma once
#include <string>

// The updater's string table by number, in Windows-1252. The table is kept
// as a UTF-8 resource built into the program and converted once, on first
// use. A number without a text gives the empty text.
const std::string& LoadUpdaterString(unsigned id);
