#include "platform/base/Files.h"
#include "platform/base/StringTable.h"
#include "platform/wx/DialogLayout.h"
#include "platform/wx/WxText.h"
#include "platform/wx/tests/support/Desktop.h"
#include "platform/wx/tests/support/Screenshot.h"
#include "platform/wx/tests/support/WindowTest.h"
#include "ui/wx/AboutDlg.h"
#include "ui/wx/FolderPicker.h"
#include "ui/wx/ProgramPictures.h"
#include "ui/wx/SplashWindow.h"

#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/dirdlg.h>
#include <wx/modalhook.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace
{
using SmallWindowsTest = platform::test::WindowTest;

// Whether the screen itself shows the bitmap's pixel at point (x, y) of the
// window: what the display shows, not what the window would draw.
bool ScreenShows(wxWindow* window, const wxBitmap& bitmap, int x, int y)
{
    wxBitmap one(1, 1, 24);
    {
        wxScreenDC screen;
        wxMemoryDC memory(one);
        // asked of the server: the position the toolkit keeps can lag behind
        // the window manager's framing under load
        const wxPoint at = window->ClientToScreen(wxPoint(0, 0));
        memory.Blit(0, 0, 1, 1, &screen, at.x + x, at.y + y);
    }
    const wxImage shown = one.ConvertToImage();
    const wxImage drawn = bitmap.ConvertToImage();
    return std::abs(shown.GetRed(0, 0) - drawn.GetRed(x, y)) < 8 &&
           std::abs(shown.GetGreen(0, 0) - drawn.GetGreen(x, y)) < 8 &&
           std::abs(shown.GetBlue(0, 0) - drawn.GetBlue(x, y)) < 8;
}

// Answers the folder browser at once and notes its title.
class AnswerHook : public wxModalDialogHook
{
  public:
    explicit AnswerHook(int result) : m_result(result) { Register(); }
    ~AnswerHook() override { Unregister(); }
    int Enter(wxDialog* dialog) override
    {
        if (auto* browser = dynamic_cast<wxDirDialog*>(dialog))
        {
            title = browser->GetMessage();
        }
        return m_result;
    }
    void Exit(wxDialog*) override {}
    wxString title;

  private:
    int m_result;
};
} // namespace

TEST_F(SmallWindowsTest, OneSplashAtATimeAndOnlyWhenEnabled)
{
    CSplashWindow::EnableSplashScreen(false);
    EXPECT_EQ(CSplashWindow::ShowSplashScreen(nullptr), nullptr)
        << "a start by the dial-up library";
    CSplashWindow::EnableSplashScreen(true);
    CSplashWindow* splash = CSplashWindow::ShowSplashScreen(nullptr);
    ASSERT_NE(splash, nullptr);
    const wxBitmap picture = ProgramBitmap(CSplashWindow::kBitmap);
    // at once: the caller waits without handling the toolkit's events
    EXPECT_TRUE(ScreenShows(splash, picture, 10, 10));
    EXPECT_TRUE(ScreenShows(splash, picture, 60, 60));
    EXPECT_EQ(CSplashWindow::ShowSplashScreen(nullptr), nullptr) << "a second one while shown";
    EXPECT_EQ(splash->GetClientSize(), picture.GetSize());
    EXPECT_FALSE(platform::test::SaveScreenshot(splash, "splash").empty());
    CSplashWindow::HideSplashScreen();
    EXPECT_EQ(CSplashWindow::Current(), nullptr);
    EXPECT_FALSE(splash->IsShown()) << "hidden at once";
    // the window goes away once the toolkit is idle
    const auto listed = [&]
    {
        return std::find(wxTopLevelWindows.begin(), wxTopLevelWindows.end(), splash) !=
               wxTopLevelWindows.end();
    };
    for (int i = 0; i < 200 && listed(); ++i)
        Loop().Wait(10);
    EXPECT_FALSE(listed());
    CSplashWindow::EnableSplashScreen(false);
}

TEST_F(SmallWindowsTest, TheAboutBoxShowsTheVersionOfTheStringTable)
{
    platform::SetProgramStringFile(DALVANO_DATA_DIR "/Dalvano.strings");
    CAboutDlg about(nullptr);
    EXPECT_EQ(platform::FromWx(about.GetTitle()), "Info \xFC"
                                                  "ber Dalvano ");
    auto* version = platform::FindControl<wxStaticText>(&about, CAboutDlg::kVersionLabel);
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(platform::FromWx(version->GetLabel()), "3.00.001");
    // the credit lines come from the string table, as every text that may change
    std::vector<std::string> labels;
    for (wxWindow* child : about.GetChildren())
        if (auto* label = dynamic_cast<wxStaticText*>(child))
            labels.push_back(platform::FromWx(label->GetLabel()));
    for (const std::string& text :
         {std::string("Version"), platform::ProgramString(118), platform::ProgramString(119)})
    {
        EXPECT_FALSE(text.empty());
        EXPECT_NE(std::find(labels.begin(), labels.end(), text), labels.end()) << text;
    }
    int pictures = 0;
    for (wxWindow* child : about.GetChildren())
        pictures += dynamic_cast<wxStaticBitmap*>(child) != nullptr;
    EXPECT_EQ(pictures, 2) << "the product picture and the maker's mark";
    ASSERT_NE(platform::FindControl<wxButton>(&about, platform::DialogLayout::kOk), nullptr);
    EXPECT_FALSE(platform::test::SaveScreenshot(&about, "about").empty());
    platform::SetProgramStringFile({});
}

TEST_F(SmallWindowsTest, TheFolderPickerGivesOnlyAnExistingFolder)
{
    const std::string root = std::getenv("DALVANO_ROOT");
    CFolderPicker picker;
    picker.m_strInitialFolder = root;
    {
        AnswerHook cancel(wxID_CANCEL);
        EXPECT_FALSE(picker.Browse(nullptr));
        EXPECT_EQ(cancel.title, "Open");
    }
    // the chooser gives its folder only once the user answered it, which
    // the hook cannot do: a root that is no folder fails before it opens
    picker.m_strInitialFolder = root + "/fehlt";
    EXPECT_FALSE(picker.Browse(nullptr)) << "a root that is no folder";
}

TEST_F(SmallWindowsTest, AFolderTypedIntoThePickerIsChosenWithReturn)
{
    ASSERT_TRUE(platform::test::WaitForDesktop());
    const std::string root = std::getenv("DALVANO_ROOT");
    // each folder has a folder inside, which the desktop's dialog took instead
    ASSERT_TRUE(platform::MakeDirectories(root + "/Kosten/alt"));
    ASSERT_TRUE(platform::MakeDirectories(root + "/Alte Belege/2025"));
    const struct
    {
        std::string typed;
        std::string chosen;
    } cases[] = {
        {root + "/Kosten", root + "/Kosten"},
        {root + "/Alte Belege", root + "/Alte Belege"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        CFolderPicker picker;
        picker.m_strInitialFolder = root;
        picker.m_strTitle = "Bitte Zielverzeichnis w\xE4hlen";
        wxTimer keys;
        int step = 0, waited = 0, late = 0;
        bool escaped = false;
        bool mapped = false;
        keys.Bind(wxEVT_TIMER,
                  [&](wxTimerEvent&)
                  {
                      // the dialog holds the keyboard a tick after it is on
                      // the screen (a loaded machine maps it late)
                      platform::test::ScreenRect place;
                      if (step == 0 && !mapped)
                      {
                          mapped = platform::test::FindWindowByTitle(
                              "Bitte Zielverzeichnis w\xC3\xA4hlen", place);
                          if (++waited < 20)
                              return;
                      }
                      if (++step == 1)
                          platform::test::TypeText(c.typed);
                      else if (step == 2)
                      {
                          EXPECT_FALSE(
                              platform::test::SaveScreenScreenshot("folder-picker-typed").empty());
                          platform::test::PressKey("Return");
                      }
                      else if (++late == 10)
                      {
                          escaped = true; // still open 8 s after the Return: a fault
                          platform::test::PressKey("Escape");
                      }
                  });
        keys.Start(800);
        EXPECT_TRUE(picker.Browse(nullptr));
        keys.Stop();
        EXPECT_FALSE(escaped) << "closed by the Return";
        EXPECT_EQ(picker.m_strPath, c.chosen);
    }
}
