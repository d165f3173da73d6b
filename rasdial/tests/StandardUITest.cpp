/*
 * Checks which dialog CRasStandardUI shows for a phonebook entry and what becomes of the entry's
 * custom-dial library meanwhile. The fixture installs ScriptedEditor before each test; it notes
 * the entry, its custom-dial setting and the owner it is given, and returns the answer the test
 * has set. Each test makes its entries first, calls InitRasUI and then opens dialogs, comparing
 * the return values with the notes. The last test puts an OwnEditor in front and expects the
 * scripted one to stay unused.
 */
#include "RavikTestSupport.h"

#include "rasdial/RasEntry.h"
#include "rasdial/RasEntryEditor.h"
#include "rasdial/RasStandardUI.h"

#include <string>
#include <vector>

using namespace ravik_test;

namespace
{
// The system's entry editor, scripted: answers as told and notes what the
// entry's custom-dial setting was while it was open.
struct ScriptedEditor
{
    int answer = 1;
    std::vector<std::string> entries;
    std::vector<std::string> customDialWhileOpen;
    void* owner = nullptr;

    static int Edit(void* context, const char* entry, void* owner)
    {
        // The context is the address SetUp registered, which lets a plain function reach the
        // fixture's m_editor.
        auto* self = static_cast<ScriptedEditor*>(context);
        self->entries.push_back(entry ? entry : "");
        // Read during the call, because the setting is expected back in the entry once the dialog
        // returns; reading it afterwards would miss the change.
        self->customDialWhileOpen.push_back(entry ? ReadEntry(entry).customDialDll : "");
        self->owner = owner;
        return self->answer;
    }
};

class StandardUITest : public RavikFixture
{
  protected:
    void SetUp() override
    {
        RavikFixture::SetUp();
        dvras_SetEntryEditor(&ScriptedEditor::Edit, &m_editor);
    }
    void TearDown() override
    {
        // The registered context points into this fixture, so it is taken back before m_editor
        // ends.
        dvras_SetEntryEditor(nullptr, nullptr);
        RavikFixture::TearDown();
    }
    ScriptedEditor m_editor;
    const std::string m_library = "/nowhere\\libRavik.so";
};

TEST_F(StandardUITest, ProductEntryLosesItsCustomDialOnlyWhileTheDialogIsOpen)
{
    ASSERT_EQ(0u, MakeEntry("Dalvano2000", "", "0192658", m_library));
    CRasStandardUI ui;
    ui.InitRasUI();
    // Both outcomes are tried, 1 for confirmed and 0 for cancelled, as the library must be put
    // back after either.
    for (int answer : {1, 0})
    {
        m_editor.answer = answer;
        EXPECT_EQ(answer, ui.EditPhonebookEntryDlgNT(nullptr, "Dalvano2000"));
        EXPECT_EQ("", m_editor.customDialWhileOpen.back());
        EXPECT_EQ(m_library, ReadEntry("Dalvano2000").customDialDll);
    }
    char entry[] = "Dalvano2000";
    EXPECT_TRUE(ui.ShowPhonebookDlg(nullptr, entry));
    // Two dialogs from the loop and one from ShowPhonebookDlg make three.
    EXPECT_EQ(3u, m_editor.entries.size());
}

TEST_F(StandardUITest, OtherEntriesAndOtherVersionsAreShownUntouched)
{
    // Without a custom-dial library, or the system would hand the dialog to it.
    ASSERT_EQ(0u, MakeEntry("Provider", "", "0192658"));
    ASSERT_EQ(0u, MakeEntry("Dalvano2000", "", "0192658"));
    CRasStandardUI ui;
    ui.InitRasUI();
    EXPECT_EQ(1, ui.EditPhonebookEntryDlgNT(nullptr, "Provider"));
    // From here the product's entry is opened under another major version, where it is expected to
    // be treated like any other.
    SetMajorVersion(4);
    EXPECT_EQ(1, ui.EditPhonebookEntryDlgNT(nullptr, "Dalvano2000"));
    EXPECT_EQ((std::vector<std::string>{"Provider", "Dalvano2000"}), m_editor.entries);
    EXPECT_EQ(2u, JournalNumbers("setentry").size()); // only the two made here
}

TEST_F(StandardUITest, WithoutTheDialogLibraryTheOldDialogIsShown)
{
    ScopedEnv hide("DALVANO_RAS_DIALOG_HIDE", "dvras_EntryDlg");
    ASSERT_EQ(0u, MakeEntry("Provider", "", "0192658"));
    CRasStandardUI ui;
    ui.InitRasUI();
    EXPECT_EQ(RASR_RAS_NOT_AVAILABLE, ui.EditPhonebookEntryDlgNT(nullptr, "Provider"));
    EXPECT_TRUE(m_editor.entries.empty());
    m_editor.answer = 0;
    char entry[] = "Provider";
    // The address is a recognisable value to compare with the noted owner; no Window lies behind
    // it.
    platform::Window* parent = reinterpret_cast<platform::Window*>(&m_editor);
    // The scripted answer is 0 here and the result is still true: the old dialog's return value
    // does not carry the answer.
    EXPECT_TRUE(ui.ShowPhonebookDlg(parent, entry));
    EXPECT_EQ((std::vector<std::string>{"Provider"}), m_editor.entries);
    EXPECT_EQ(static_cast<void*>(parent), m_editor.owner);
}

// The program's own editor, installed through the class.
struct OwnEditor : CRasEntryEditor
{
    bool EditEntry(const char* entry, platform::Window* owner) override
    {
        entries.push_back(entry ? entry : "(neu)");
        owners.push_back(owner);
        return answer;
    }
    bool answer = true;
    std::vector<std::string> entries;
    std::vector<platform::Window*> owners;
};

TEST_F(StandardUITest, TheProgramsEditorTakesThePlaceOfTheSystemsDialog)
{
    ASSERT_EQ(0u, MakeEntry("Provider", "", "0192658"));
    OwnEditor editor;
    ASSERT_TRUE(CRasEntryEditor::Install(&editor));
    CRasStandardUI ui;
    ui.InitRasUI();
    platform::Window* owner = reinterpret_cast<platform::Window*>(&editor);
    EXPECT_EQ(1, ui.EditPhonebookEntryDlgNT(owner, "Provider"));
    editor.answer = false;
    // The editor's bool comes back as the dialog's number, true as 1 above and false as 0 here.
    EXPECT_EQ(0, ui.EditPhonebookEntryDlgNT(nullptr, "Provider"));
    EXPECT_EQ((std::vector<std::string>{"Provider", "Provider"}), editor.entries);
    EXPECT_EQ(owner, editor.owners[0]);
    EXPECT_TRUE(m_editor.entries.empty());

    // without an editor the dialog ends as cancelled
    ASSERT_TRUE(CRasEntryEditor::Install(nullptr));
    EXPECT_EQ(0, ui.EditPhonebookEntryDlgNT(nullptr, "Provider"));
    // Still the two calls from before: the removed editor was not asked again.
    EXPECT_EQ(2u, editor.entries.size());
}
} // namespace
