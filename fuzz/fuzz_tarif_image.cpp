// The stored form of a read tariff list: any bytes as the payload of a sealed
// image, and the records of any list read back from their image.
#include "tariffs/TarifFileReader.h"
#include "tariffs/TarifListImage.h"
#include "tariffs/TarifMoment.h"
#include "tariffs/TarifProvider.h"
#include "tariffs/TarifRuleList.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
void Evaluate(const CTarifListImage::ProviderMap& providers)
{
    for (const auto& [id, provider] : providers)
        provider->EvaluateNow(CTarifMoment(false, 46000.5));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CTarifListImage::Source source;
    source.size = size;
    {
        // whatever a payload holds, what is read must evaluate, and its image
        // must read back to the same image
        CTarifListImage::List list;
        if (CTarifListImage::Decode(CTarifListImage::Seal(source, bytes), source, list))
        {
            Evaluate(list.providers);
            const std::string image =
                CTarifListImage::Encode(source, list.providers, list.hasDate, list.date);
            CTarifListImage::List again;
            if (image.empty() || !CTarifListImage::Decode(image, source, again) ||
                CTarifListImage::Encode(source, again.providers, again.hasDate, again.date) !=
                    image)
                std::abort();
            // its rules made objects are still the same rules
            for (const auto& [id, provider] : list.providers)
                if (CTarifRuleList* rules = provider->GetRuleList())
                    rules->GetAt(0);
            Evaluate(list.providers);
            if (CTarifListImage::Encode(source, list.providers, list.hasDate, list.date) != image)
                std::abort();
        }
    }
    // the records of a list read from XML come back from their image unchanged
    CTarifFileReader reader;
    reader.Parse(bytes);
    const std::string image =
        CTarifListImage::Encode(source, reader.GetProviders(), reader.HasDate(), reader.GetDate());
    CTarifListImage::List list;
    if (image.empty() || !CTarifListImage::Decode(image, source, list) ||
        CTarifListImage::Encode(source, list.providers, list.hasDate, list.date) != image)
        std::abort();
    Evaluate(list.providers);
    return 0;
}
