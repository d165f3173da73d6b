#pragma once
#include "platform/loop/DialogView.h"
#include "settings/AutostartItem.h"
#include "ui/core/AllowedEntryList.h"
#include "ui/core/AutostartListEditor.h"
#include "ui/core/NumberListEditor.h"
#include "ui/core/PrefixListEditor.h"

#include <string>

class CActiveProvider;
class CDialerListDialogs;
class CSettings;

// The dialer protection's settings: the main switch and the three watch
// levels, the suspicious prefixes, which phonebook entries and which
// numbers may connect, and in expert mode the deletion of autostart items.
// A tree selects one of five pages. Nothing is stored before "OK"; then
// every item is stored and parsed into the main dialog's settings, so the
// watches work with it at once. Deleted phonebook entries, startup files
// and Run values are gone at once, whatever the end.
class CDialerProtectionDlg : public platform::DialogHandler
{
  public:
    static constexpr int IDD = 203;
    enum ControlId
    {
        kTree = 1184,
        kGeneralGroup = 1194,
        kProtection = 1192,
        kConnectionGroup = 1191,
        kConnectionWatch = 1193,
        kRasEntryGroup = 1195,
        kRasEntryWatch = 1196,
        kAutostartGroup = 1197,
        kAutostartWatch = 1198,
        kPrefixList = 1190,
        kAddPrefix = 1097,
        kChangePrefix = 1068,
        kRemovePrefix = 1199,
        kEntryList = 1187,
        kDeleteRasEntry = 1200,
        kNumberList = 1188,
        kAddNumber = 1096,
        kChangeNumber = 1067,
        kRemoveNumber = 1189,
        kAutostartList = 1202,
        kExpert = 1083,
        kDeleteFile = 1204,
        kDeleteValue = 1203,
        kOk = platform::kIdOk,
        kCancel = platform::kIdCancel,
        kHelp = platform::kIdHelp
    };
    enum Page
    {
        kPageGeneral = 1,
        kPagePrefixes = 2,
        kPageEntries = 3,
        kPageNumbers = 4,
        kPageAutostart = 5
    };
    static constexpr int kPageCount = 5;

    // The controller may be null; the settings are the main dialog's; the
    // main dialog's known autostart items are copied.
    CDialerProtectionDlg(CActiveProvider* controller, CSettings& settings,
                         const CAutostartList& autostart);

    // Where the add dialogs open (borrowed).
    void SetDialogs(CDialerListDialogs* dialogs);
    // The window is up: its controls are filled, page 1 shown.
    void OnInitDialog(platform::DialogView* view);
    bool OnControl(const platform::ControlEvent& event) override;

    void OnSelChangedTree();
    void OnProtectionCheck();
    void OnCloseUpWatchCombo();
    void OnCloseUpAutostartCombo();
    void OnExpertMode();
    void OnHelpInfo();
    void OnOK();
    void OnCancel();
    void ShowPage(int page);

    // The tree text of a page, its caption, and the controls it shows
    // (without the expert buttons of page 5).
    static std::string PageTreeText(int page);
    static const char* PageCaption(int page);
    static std::vector<int> PageControls(int page);
    // The help topic of a selected page (0: none selected), 0 for the contents.
    static int HelpTopic(int page);

    int GetShownPage() const { return m_nShownPage; }

  private:
    void FillTree();
    platform::DialogView::TreeItem InsertPageItem(platform::DialogView::TreeItem after, int page);
    void DeletePageItem(platform::DialogView::TreeItem& item);

    CActiveProvider* m_pController;
    CSettings& m_settings;
    CAutostartList m_arrAutostartItems;
    platform::DialogView* m_pView = nullptr;
    int m_bProtection = 0;
    int m_bExpert = 0;
    int m_nShownPage = 0;
    platform::DialogView::TreeItem m_hItemPrefixes = 0;
    platform::DialogView::TreeItem m_hItemEntries = 0;
    platform::DialogView::TreeItem m_hItemNumbers = 0;
    platform::DialogView::TreeItem m_hItemAutostart = 0;
    CPrefixListEditor m_prefixes;
    CAllowedEntryList m_entries;
    CNumberListEditor m_numbers;
    CAutostartListEditor m_autostart;
};
