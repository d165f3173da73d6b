#pragma once
#include <string>

// A phonebook entry made outside the program, as the take-over lists it.
struct CTakeoverEntry
{
    std::string m_strName;
    std::string m_strNumber; // area code followed by the local number
    std::string m_strUserName;
};
