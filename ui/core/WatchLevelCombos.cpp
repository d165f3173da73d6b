/*
 * Fills three drop-down lists with watch levels and writes the chosen rows back to the settings.
 * The row index is the level itself, so the order of the text numbers in Fill decides what is
 * stored.
 */
#include "ui/core/WatchLevelCombos.h"

#include "platform/base/StringTable.h"
#include "settings/Settings.h"

#include <initializer_list>
#include <string>

namespace
{
constexpr unsigned kTextOff = 5638;

void FillOne(platform::DialogView& view, int id, std::initializer_list<unsigned> texts, int level)
{
    // Rows are only added, never cleared, so the list has to be empty beforehand.
    for (unsigned text : texts)
        view.AddRow(id, {platform::ProgramString(text)});
    // A level outside the list selects nothing; if it stays so, Store writes the fallback.
    view.SelectRow(id, level >= 0 && level < static_cast<int>(texts.size()) ? level : -1);
}

void StoreOne(const platform::DialogView& view, CSettings& settings, int id, int fallback,
              const char* item)
{
    const int selected = view.GetSelectedRow(id);
    settings.StoreProtectedItem(item, std::to_string(selected < 0 ? fallback : selected));
}
} // namespace

void CWatchLevelCombos::Fill(platform::DialogView& view, const CSettings& settings,
                             const CWatchComboIds& ids)
{
    FillOne(view, ids.connection, {kTextOff, 5637, 5639, 5640}, settings.GetConnectionWatch());
    FillOne(view, ids.rasEntry, {kTextOff, 5641, 5642}, settings.GetRasEntryWatch());
    FillOne(view, ids.autostart, {kTextOff, 5643}, settings.GetAutoStartWatch());
}

void CWatchLevelCombos::Store(const platform::DialogView& view, CSettings& settings,
                              const CWatchComboIds& ids)
{
    // Each fallback is the last row of its list: four texts give 3, three give 2, two give 1.
    StoreOne(view, settings, ids.connection, 3, CSettings::kConnectionWatch);
    StoreOne(view, settings, ids.rasEntry, 2, CSettings::kRasEntryWatch);
    StoreOne(view, settings, ids.autostart, 1, CSettings::kAutoStartWatch);
}
