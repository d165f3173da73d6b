#include "tariffs/TarifScramble.h"

#include "platform/base/Files.h"

namespace
{
constexpr unsigned char kChainStart = 0x5A;
// Real tariff lists are well below a megabyte; the bound keeps a broken
// download from eating memory.
constexpr uint64_t kMaxTarifBytes = 64u << 20;
} // namespace

void ScrambleTarif(std::string& data)
{
    unsigned char previous = kChainStart;
    for (char& c : data)
    {
        const unsigned char plain = static_cast<unsigned char>(c);
        c = static_cast<char>(plain ^ previous);
        previous = plain;
    }
}

void DescrambleTarif(std::string& data)
{
    unsigned char previous = kChainStart;
    for (char& c : data)
    {
        previous = static_cast<unsigned char>(static_cast<unsigned char>(c) ^ previous);
        c = static_cast<char>(previous);
    }
}

bool ReadTarifFile(const std::string& path, std::string& plain)
{
    if (!platform::ReadWholeFile(platform::NativePath(path), plain, kMaxTarifBytes))
        return false;
    DescrambleTarif(plain);
    return true;
}
