#include "tariffs/FixUmlauts.h"

void FixUmlauts(std::string& text)
{
    // One forward pass: a decoded byte may itself be 0xC2 or 0xC3 and must not
    // be taken as the start of another pair.
    size_t out = 0;
    const size_t size = text.size();
    for (size_t in = 0; in < size; ++in)
    {
        const auto lead = static_cast<unsigned char>(text[in]);
        if ((lead == 0xC2 || lead == 0xC3) && in + 1 < size)
        {
            const auto next = static_cast<unsigned char>(text[in + 1]);
            if (next >= 0x80 && next <= 0xBF)
            {
                text[out++] = static_cast<char>(lead == 0xC2 ? next : next + 0x40);
                ++in;
                continue;
            }
        }
        text[out++] = text[in];
    }
    text.resize(out);
}
