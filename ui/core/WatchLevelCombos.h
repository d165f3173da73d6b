#pragma once
#include "platform/loop/DialogView.h"

class CSettings;

// The drop-down lists of the three watch levels: the selected row is the
// level.
struct CWatchComboIds
{
    int connection = 1193;
    int rasEntry = 1196;
    int autostart = 1198;
};

class CWatchLevelCombos
{
  public:
    // The texts of each list, the settings' levels selected.
    static void Fill(platform::DialogView& view, const CSettings& settings,
                     const CWatchComboIds& ids = {});
    // Each list's level (3, 2 and 1 when a list has none selected) stored as
    // its protected item, the settings' level changing with it.
    static void Store(const platform::DialogView& view, CSettings& settings,
                      const CWatchComboIds& ids = {});
};
