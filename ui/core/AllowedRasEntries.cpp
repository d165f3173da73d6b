/*
 * Extends the stored list of allowed entries by one and tells the main window's watch about an
 * entry, as two independent steps.
 */
#include "ui/core/AllowedRasEntries.h"

#include "settings/ProtectedRecords.h"
#include "settings/Settings.h"
#include "ui/core/DialerWatchHost.h"

void CAllowedRasEntries::Add(CSettings& settings, const std::string& entry,
                             const std::string& number)
{
    std::string records;
    bool listed = false;
    // Name and number must both match: with A/1 in memory, adding A/2 gives two records, while
    // adding A/1 again stores the same list.
    for (const auto& item : settings.GetValidRasEntries())
    {
        records += CProtectedRecords::MakeRecord({item->GetName(), item->GetNumber(), "1"});
        listed = listed || (item->GetName() == entry && item->GetNumber() == number);
    }
    if (!listed)
        records += CProtectedRecords::MakeRecord({entry, number, "1"});
    settings.StoreProtectedItem(CSettings::kValidRasEntries, records);
}

void CAllowedRasEntries::MakeKnown(const std::string& entry, const std::string& number)
{
    // Without a main window there is no watch to tell.
    if (CDialerWatchHost* host = CDialerWatchHost::Main())
        host->TakeCurrentRasEntries({{entry, number}});
}
