/*
 * Opens the service's library at run time, looks its functions up by name and calls one through
 * the pointer it gets. Each lookup takes a library kind beside the module handle, and the kind
 * decides which list of hidden names applies. Environment variables name another library or hide
 * functions, so the fixture unsets them before each test and a test sets just those it needs.
 */
#include "RasTestSupport.h"

#include "platform/ras/client/RasLibrary.h"
#include "platform/testsupport/ScopedEnv.h"

using namespace rastest;
using platform::RasLibraryKind;

namespace
{
const char* const kTable[] = {
    "dvras_Dial",
    "dvras_HangUp",
    "dvras_GetConnectStatus",
    "dvras_GetConnectionStatistics",
    "dvras_EnumConnections",
    "dvras_EnumEntries",
    "dvras_EnumDevices",
    "dvras_CreatePhonebookEntry",
    "dvras_CreatePhonebookEntryFunc",
    "dvras_EditPhonebookEntry",
    "dvras_SetEntryDialParams",
    "dvras_GetEntryDialParams",
    "dvras_GetCountryInfo",
    "dvras_GetEntryProperties",
    "dvras_SetEntryProperties",
    "dvras_RenameEntry",
    "dvras_DeleteEntry",
    "dvras_ValidateEntryName",
    "dvras_EntryDlg",
    "dvras_SetEntryEditor",
};

// The variables that move or hide the libraries start unset and come back after.
class RasLibraryTest : public RasFixture
{
  protected:
    platform::test::ScopedEnv m_library{"DALVANO_RAS_LIBRARY", nullptr};
    platform::test::ScopedEnv m_hide{"DALVANO_RAS_HIDE", nullptr};
    platform::test::ScopedEnv m_dialogHide{"DALVANO_RAS_DIALOG_HIDE", nullptr};
};

TEST_F(RasLibraryTest, TheServiceIsFoundByNameAndWorksOnTheSharedState)
{
    void* module = platform::RasOpenLibrary(RasLibraryKind::Service);
    ASSERT_NE(nullptr, module) << platform::RasLibraryPath(RasLibraryKind::Service);
    for (const char* name : kTable)
        EXPECT_NE(nullptr, platform::RasFindFunction(RasLibraryKind::Service, module, name))
            << name;
    EXPECT_EQ(nullptr, platform::RasFindFunction(RasLibraryKind::Service, module, "RasDialA"));

    ASSERT_EQ(0u, MakeEntry("Anbieter", "0192658"));
    // The lookup gives an untyped address, so the cast must name exactly the function's own type.
    // The entry was made without this pointer, so finding it shows that both ways work on the same
    // state.
    auto enumEntries = reinterpret_cast<DvRasEnumEntriesFn>(
        platform::RasFindFunction(RasLibraryKind::Service, module, "dvras_EnumEntries"));
    DvRasEntryName names[2] = {};
    // Only the first element carries the size; the call fills the rest of the array.
    names[0].size = DVRAS_SIZE_ENTRY_NAME;
    uint32_t bytes = sizeof names, count = 0;
    ASSERT_EQ(0u, enumEntries(names, &bytes, &count));
    ASSERT_EQ(1u, count);
    EXPECT_STREQ("Anbieter", names[0].name);
    platform::RasCloseLibrary(module);
}

TEST_F(RasLibraryTest, ATestCanHideOneFunctionOrTheWholeLibrary)
{
    // The blank after the comma must not become part of the second name.
    m_hide.Set("dvras_GetConnectStatus, dvras_EnumDevices");
    void* module = platform::RasOpenLibrary(RasLibraryKind::Service);
    ASSERT_NE(nullptr, module);
    EXPECT_EQ(nullptr,
              platform::RasFindFunction(RasLibraryKind::Service, module, "dvras_EnumDevices"));
    EXPECT_EQ(nullptr,
              platform::RasFindFunction(RasLibraryKind::Service, module, "dvras_GetConnectStatus"));
    EXPECT_NE(nullptr, platform::RasFindFunction(RasLibraryKind::Service, module, "dvras_Dial"));
    // The two literals join to "dvras_EnumEntries", which is not on the list although it begins
    // like the hidden "dvras_EnumDevices".
    EXPECT_NE(nullptr, platform::RasFindFunction(RasLibraryKind::Service, module,
                                                 "dvras_Enum"
                                                 "Entries"));
    // Only the service's own list applies: the fallback still offers it.
    EXPECT_NE(nullptr,
              platform::RasFindFunction(RasLibraryKind::Fallback, module, "dvras_EnumDevices"));
    m_dialogHide.Set("dvras_EntryDlg");
    EXPECT_EQ(nullptr, platform::RasFindFunction(RasLibraryKind::Dialog, module, "dvras_EntryDlg"));
    platform::RasCloseLibrary(module);

    // The path names a library that does not exist, so the service cannot be opened, while the
    // dialog library is still found: the variable moves the service alone.
    m_library.Set(m_root.File("fehlt.so"));
    EXPECT_EQ(nullptr, platform::RasOpenLibrary(RasLibraryKind::Service));
    EXPECT_NE(nullptr, platform::RasOpenLibrary(RasLibraryKind::Dialog));
}
} // namespace
