#pragma once
#include "platform/loop/SheetFlow.h"
#include "platform/loop/tests/DialogViewContract.h"
#include "platform/wx/PropertySheet.h"
#include "platform/wx/WizardSheet.h"
#include "platform/wx/WxDialogView.h"

#include <wx/dialog.h>

#include <string>
#include <vector>

class wxImageList;

// The windows the toolkit's tests build: a dialog with every control kind, a
// property sheet with two pages and a wizard with three.
namespace sample
{
// The numbers of the sample dialog's controls: those the contract of every
// view uses, and the rest.
constexpr platform::test::ContractIds kIds{1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007,
                                           1008, 1009, 1010, 1011, 1012, 1013, 1014};
constexpr int kMultiList = 1015;
constexpr int kLink = 1016;
constexpr int kPassword = 1017;
constexpr int kNotes = 1018;
constexpr int kNumber = 1019;
constexpr int kPicture = 1020;
constexpr int kGroup = 1021;
constexpr int kParagraph = 1022;
constexpr int kAllowOnce = 1023; // shares its place with kDeleteEntry
constexpr int kDeleteEntry = 1024;
constexpr const char* kLinkUrl = "http://127.0.0.1/hinweis.html";

// Four small pictures for list rows.
wxImageList* RowPictures();

class SampleDialog : public wxDialog
{
  public:
    explicit SampleDialog(platform::DialogHandler* handler = nullptr);
    platform::WxDialogView& View() { return m_view; }
    // Rows, texts and values as a real dialog would show them.
    void Fill();

  private:
    platform::WxDialogView m_view;
};

// A page that records what the flow and its controls tell it; it refuses to
// be left while its edit is empty.
struct RecordingPage : platform::SheetPage, platform::DialogHandler
{
    explicit RecordingPage(std::string pageName) : name(std::move(pageName)) {}

    void OnInitPage() override;
    void OnSetActive() override;
    bool OnKillActive() override;
    bool OnApply() override;
    bool OnControl(const platform::ControlEvent& event) override;

    std::string name;
    platform::DialogView* view = nullptr;
    int editId = 0;
    unsigned wizardButtons = 0; // set on activation when not 0
    std::vector<std::string> calls;
    std::vector<platform::ControlEvent> events;
};

// The sheet's pages: "Standard" (edit 1068, drop-down 5537, check box 1121)
// and "Erweitert" (buttons 1000 and 1004, check box 1083, list view 1190).
void BuildSheetPages(platform::PropertySheet& sheet, RecordingPage& standard,
                     RecordingPage& advanced);
// The wizard's pages: a welcome with two radio buttons (5535, 5534), a device
// page (drop-down 5536, edit 1010), and a list page (list view 1190 and
// buttons 1097, 1068, 1199).
void BuildWizardPages(platform::WizardSheet& wizard, RecordingPage& welcome, RecordingPage& device,
                      RecordingPage& prefixes);
} // namespace sample
