#pragma once
#include <initializer_list>
#include <string>

namespace platform::test
{
// A byte string written as numbers, for fixtures of binary file forms.
inline std::string Bytes(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s.push_back(static_cast<char>(b));
    return s;
}
} // namespace platform::test
