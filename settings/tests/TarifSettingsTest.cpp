/*
 * Shows that the tariff classes get their data through CSettings: the holiday list finds its file
 * by the stored installation folder, and the filter loads and saves its flags. There is no
 * fixture, so each test makes its temporary root before anything that uses the store.
 */
#include "config/Registry.h"
#include "platform/base/DateTime.h"
#include "platform/base/Files.h"
#include "platform/registry/Registry.h"
#include "platform/testsupport/TempRoot.h"
#include "settings/Settings.h"
#include "tariffs/HolidayList.h"
#include "tariffs/TarifFilter.h"

#include <gtest/gtest.h>

#include <string>

// The tariff engine reads the program's stored settings through CSettings.

TEST(HolidayList, LoadReadsTheFileOfTheInstallationFolder)
{
    platform::test::TempRoot root;
    const std::string folder = root.File("Programme/Dalvano");
    ASSERT_TRUE(platform::MakeDirectories(folder));
    ASSERT_EQ(platform::Registry::WriteText(platform::RegRoot::LocalMachine,
                                            CRegistry::kMachineKeyPath, "PATH", folder + "\\"),
              platform::RegResult::Success);
    CSettings settings;
    CHolidayList list;
    EXPECT_FALSE(list.Load(settings)) << "no file yet";

    std::string text;
    ASSERT_TRUE(platform::ReadWholeFile(
        std::string(DALVANO_SOURCE_DIR) + "/tariffs/tests/data/Feiertags.dat", text));
    ASSERT_TRUE(platform::AtomicReplace(folder + "/Feiertags.dat", text));
    // The list that failed to load before is used again, so a failed Load must leave it usable.
    EXPECT_TRUE(list.Load(settings));
    EXPECT_TRUE(list.IsHoliday(platform::MakeDate(2005, 10, 3)));
    EXPECT_EQ(list.GetCount(), 5u);
}

TEST(TarifSettings, FilterRoundTripsThroughTheStore)
{
    platform::test::TempRoot root;
    CSettings settings;
    // Set before Load, so the check after Save shows that saving the flags does not lose the
    // provider list.
    settings.SetFilterProvider("id-1<id-30");
    CTarifFilter filter;
    filter.Load(settings);
    filter.m_bTakt1 = true;
    filter.m_bNoBaseFee = true;
    filter.Save(settings);
    EXPECT_TRUE(settings.GetFilter()[CSettings::kFilterTakt1]);
    EXPECT_TRUE(settings.GetFilter()[CSettings::kFilterNoBaseFee]);
    EXPECT_EQ(settings.GetFilterProvider(), "id-1<id-30");
    CTarifFilter reread;
    reread.Load(settings);
    EXPECT_TRUE(reread.m_bTakt1);
    EXPECT_TRUE(reread.m_bNoBaseFee);
    // A flag that was not set must stay off, which would fail if positions were mixed up.
    EXPECT_FALSE(reread.m_bTakt60);
}
