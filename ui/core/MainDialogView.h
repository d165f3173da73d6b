#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

class CDlgDownload;
class CDlgFreeMinutes;
class CDlgNewRasEntry;
class CDlgProviderCheckResult;
class CDlgQuickTest;
class CDlgUserData;
class CPsh_Sheet;
class CWzdSheetOption;
class CWzdSheetUpdate;

// Control ids of the main dialog.
namespace main_ids
{
constexpr int kCancel = 2;
// the about box's command, where the window's own menu offers it
constexpr int kCmdAbout = 16;
constexpr int kDetails = 1006;
constexpr int kOptions = 1042;
constexpr int kConnect = 1050;
constexpr int kStatusLine = 1051;
constexpr int kDisconnect = 1052;
constexpr int kInfoLine = 1053;
constexpr int kPrice = 1062;
constexpr int kTakt = 1063;
constexpr int kDialInFee = 1064;
constexpr int kChangeLogin = 1065;
constexpr int kConnectionGroup = 1071;
constexpr int kHelp = 1084;
constexpr int kCosts = 1120;
constexpr int kOnlineTaktLabel = 1121;
constexpr int kOnlineFeeLabel = 1122;
constexpr int kOnlineFee = 1123;
constexpr int kOnlineTakt = 1124;
constexpr int kOnlineCostLabel = 1125;
constexpr int kOnlineCost = 1126;
constexpr int kOnlineTimeLabel = 1127;
constexpr int kOnlineTime = 1128;
constexpr int kOnlinePriceLabel = 1129;
constexpr int kOnlinePrice = 1130;
constexpr int kHoursUnit = 1131;
constexpr int kEuroUnit = 1132;
constexpr int kProviderTest = 1146;
constexpr int kQuickTest = 1156;
constexpr int kRanking = 1173;
} // namespace main_ids

// What the main dialog's logic needs of its window: the controls by id, the
// ranking list, the notification-area icon and the windows it opens.
class CMainDialogView
{
  public:
    virtual ~CMainDialogView() = default;

    virtual void SetItemText(int id, const std::string& text) = 0;
    virtual std::string GetItemText(int id) const = 0;
    virtual void EnableItem(int id, bool enable) = 0;
    virtual bool IsItemEnabled(int id) const = 0;
    virtual void ShowItem(int id, bool show) = 0;
    virtual bool IsItemShown(int id) const = 0;
    virtual void SetToolTip(int id, const std::string& text) = 0;
    virtual void Repaint() = 0;
    virtual void SetWaitCursor(bool wait) = 0;

    // ---- the ranking list: rows carry the provider id ----
    // Rows given all at once, as a big ranking has thousands: each row's
    // cells one after the other in `texts`, each ending where `ends` says.
    struct RankingRows
    {
        std::string texts;
        std::vector<uint32_t> ends;
        std::vector<int> images;
        std::vector<std::string> ids;

        void Add(std::initializer_list<std::string_view> cells, int image, std::string_view id)
        {
            for (std::string_view cell : cells)
            {
                texts += cell;
                ends.push_back(static_cast<uint32_t>(texts.size()));
            }
            images.push_back(image);
            ids.emplace_back(id);
        }
        size_t Count() const { return ids.size(); }
    };
    // The list's rows from now on, in this order.
    virtual void SetRankingRows(RankingRows rows) = 0;
    virtual int GetRowCount() const = 0;
    virtual std::string GetRowProviderId(int row) const = 0;
    // false when the list is not sorted.
    virtual bool GetSort(int& column, bool& ascending) const = 0;
    virtual void Sort(int column, bool ascending) = 0;
    virtual int GetSelectedRow() const = 0;
    virtual void SelectRow(int row, bool focus) = 0;
    // Whether the keyboard focus lies in the main window.
    virtual bool HasFocusInside() const = 0;

    // ---- the window ----
    // Ends the main loop with the code once the handler has returned.
    virtual void EndDialog(int code) = 0;
    virtual void ShowSplash(bool show) = 0;
    // Hides the window into the notification area, with the tray menu of a
    // connection when online (the window stays when there is no tray host).
    virtual void HideToTray(bool online) = 0;
    // What a second start asks: the window restored (from the tray or
    // minimised) and in front, with the newest window open over it.
    virtual void BringToFront() = 0;
    virtual bool HasTray() const = 0;
    virtual bool IsTrayIconShown() const = 0;
    virtual void SetTrayTip(const std::string& text) = 0;
    virtual void EnableTrayHangUp(bool enable) = 0;

    // An item of the window's own menu (the system menu of the Windows
    // original) with its command number.
    virtual void AddSystemMenuItem(int command, const std::string& text) = 0;

    // ---- the other windows ----
    virtual void ShowAbout() = 0;
    virtual void ShowProviderDetails(const std::string& title, const std::string& text) = 0;
    virtual void ShowInformation(const std::string& text) = 0;
    // The options sheet on its start page, modally; kIdOk or kIdCancel
    // (platform/loop/DialogView.h).
    virtual int RunOptionsSheet(CPsh_Sheet& sheet) = 0;
    // The modal windows over their logic; each answers the code the window
    // ended with (1 OK, 2 cancel).
    virtual int RunDownloadDialog(CDlgDownload& dialog) = 0;
    virtual int RunFreeMinutes(CDlgFreeMinutes& dialog) = 0;
    virtual int RunQuickTestHint(CDlgQuickTest& dialog) = 0;
    // The setup and the update wizard over their logic, modally and without
    // an owner (the window is not up yet); kIdWizardFinish
    // (platform/loop/SheetFlow.h) when the wizard was finished.
    virtual int RunSetupWizard(CWzdSheetOption& sheet) = 0;
    virtual int RunUpdateWizard(CWzdSheetUpdate& sheet) = 0;
    // The controller's login dialog and new-entry dialog.
    virtual int RunUserData(CDlgUserData& dialog) = 0;
    virtual int RunNewRasEntry(CDlgNewRasEntry& dialog) = 0;
    // The non-modal speed-test results over their logic, which the main
    // dialog keeps until it closes them (or the window's OK posts
    // MYWM_RANKING_CLOSED); at most one at a time.
    virtual void ShowProviderCheckResult(CDlgProviderCheckResult& window) = 0;
    virtual void CloseProviderCheckResult() = 0;
};
