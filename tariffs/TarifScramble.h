#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// "tarif.dat" and "tarif.sic" are stored as a running XOR chain over the XML
// text: each stored byte is the plain byte XOR the plain byte before it, the
// first one XOR a fixed start value.
void ScrambleTarif(std::string& data);
void DescrambleTarif(std::string& data);

// Reads a stored tariff file and descrambles it; false when it cannot be read
// (files larger than the bound are refused).
bool ReadTarifFile(const std::string& path, std::string& plain);

// Descrambles a stored file piece by piece, in place: the chain runs on from
// one piece to the next.
class CTarifDescrambler
{
  public:
    CTarifDescrambler();
    void Apply(char* data, size_t size);

  private:
    unsigned char m_previous;
};

// Real tariff lists are well below a megabyte; the bound keeps a broken
// download from eating memory.
constexpr uint64_t kMaxTarifFileBytes = 64u << 20;
