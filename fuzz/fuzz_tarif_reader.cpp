// The tariff reader over any bytes, plain and as a stored (scrambled) file.
#include "tariffs/TarifFileReader.h"
#include "tariffs/TarifMoment.h"
#include "tariffs/TarifProvider.h"
#include "tariffs/TarifScramble.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    {
        CTarifFileReader reader;
        reader.Parse(text);
        // the records it keeps must evaluate without harm
        for (auto& [id, provider] : reader.GetProviders())
            provider->EvaluateNow(CTarifMoment(false, 46000.5));
    }
    DescrambleTarif(text);
    CTarifFileReader scrambled;
    scrambled.Parse(text);
    return 0;
}
