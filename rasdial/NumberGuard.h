#pragma once
#include <string>

// The premium-number guard on a whole dial string: the dial prefix (the
// outside-line digits of the settings, which any program of the user can
// write) and the number behind it. True when it may be dialled.
bool DialStringAllowed(const std::string& prefix, const std::string& number);
