// The dialer-protection items as they come out of the store: deciphered,
// verified and parsed into their lists.
#include "FuzzRoot.h"
#include "settings/ProtectedRecords.h"
#include "settings/Settings.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    UseFuzzRoot("protected-items");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One object serves every input of the process, so whatever state its parsers keep carries
    // over to the next input.
    static CSettings settings;
    const std::string text(reinterpret_cast<const char*>(data), size);
    // as the store hands it back: the deciphered item text
    std::vector<unsigned char> buffer(text.begin(), text.end());
    // The zero ends the text for the conversion from a char pointer below. The cipher's length
    // leaves it out: 5 input bytes give a buffer of 6 and a length of 5.
    buffer.push_back(0);
    // Stays empty when deciphering fails; the second pass of the loop then runs on an empty text.
    std::string deciphered;
    if (settings.Rc4DecryptText(settings.GetProtectionPassphrase().c_str(), buffer.data(),
                                static_cast<int>(text.size())))
        deciphered = reinterpret_cast<const char*>(buffer.data());
    // The raw input goes through as well, so the parsers are reached without a text that survives
    // deciphering.
    for (const std::string* item : {&text, static_cast<const std::string*>(&deciphered)})
    {
        // A copy, so the parsers below get the item as it was, whatever VerifyItem does to its
        // argument.
        std::string verified = *item;
        CSettings::VerifyItem(verified);
        settings.ParseConnectionWatch(*item);
        settings.ParseDialerPreselection(*item);
        settings.ParseValidRasNumbers(*item);
        settings.ParseValidRasEntries(*item);
        CRasEntryList entries;
        CSettings::ParseRasEntries(*item, entries);
        CAutostartList autostart;
        CSettings::ParseMyAutostart(*item, autostart);
        // the records themselves, as if they had verified
        CProtectedRecords::ParseNameNumberList(*item, entries);
        CProtectedRecords::ParseAllowedEntryList(*item, entries);
        CProtectedRecords::ParseAutostartList(*item, autostart);
        CProtectedRecords::ParsePreselectionList(*item);
        for (const std::string& record : CProtectedRecords::SplitRecords(*item))
            for (const std::string& field : CProtectedRecords::SplitFields(record))
                if (CProtectedRecords::UnescapeField(CProtectedRecords::EscapeField(field)) !=
                    field)
                    std::abort();
    }
    return 0;
}
