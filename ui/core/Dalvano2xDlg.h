#pragma once
#include "clock/TimeServerThread.h"
#include "connection/ControllerDialogs.h"
#include "connection/DialerProtectionCheck.h"
#include "costs/CostLog.h"
#include "mail/MailCheck.h"
#include "online/DlgProviderCheckResult.h"
#include "online/OnlineJobs.h"
#include "online/OnlineTaskParent.h"
#include "online/Report.h"
#include "platform/loop/Window.h"
#include "platform/sys/NamedMutex.h"
#include "rasdial/UT_RAS.h"
#include "settings/Settings.h"
#include "tariffs/TarifModel.h"
#include "ui/core/DialerWatchHost.h"
#include "ui/core/MessageHelper.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CActiveProvider;
class CDalvanoApp;
class CDialerWarningWindows;
class CMainDialogView;
class COptionsOwner;
class CPsh_Sheet;
class CTarifProvider;
class CTarifRanking;

namespace platform
{
class MessageLoop;
}

// The guard pair that a second instance's commands carry.
constexpr uint64_t kRemoteGuardW = 0x44564C4Eu;
constexpr int64_t kRemoteGuardL = 0x32303035;

// The program's main window, without its toolkit: it owns the settings, the
// tariff model, the cost log and the connection controller, fills the
// ranking, and runs every command, timer and message of the window. It is
// the parent of the online tasks' windows and opens the controller's.
class CDalvano2xDlg : public platform::Window,
                      public CDialerWatchHost,
                      public COnlineTaskParent,
                      public CControllerDialogs
{
  public:
    static constexpr const char* kCaption = "Korvex Dalvano";
    static constexpr const char* kInstanceMutex = "DALVANO";
    static constexpr const char* kConnectedMutex = "ZERAZAVIDAZUDEDE";
    static constexpr const char* kColumns = "Anm.,36;Preis,47;Speed,56;Name,129";
    static constexpr const char* kBtxProvider = "id-10052";
    static constexpr uint32_t kSplashSeconds = 2;

    explicit CDalvano2xDlg(CDalvanoApp& app);
    ~CDalvano2xDlg() override;

    // Binds the window; before the initialisation.
    void SetView(CMainDialogView* view) { m_pView = view; }
    // 1: this process goes on; 0: another instance got the command.
    int CheckSingleInstance();
    void SetAfterDll(bool afterDll) { m_bAfterDll = afterDll; }
    bool OnInitDialog();
    // The end of the main loop: controller, timers and mutex.
    void DestroyWindow();

    int64_t OnMessage(uint32_t msg, uint64_t wParam, int64_t lParam) override;
    void OnTimer(uint32_t id) override;

    // ---- commands ----
    // A button or menu command by its number.
    void OnCommand(int id);
    void OnCancel();
    void ForceExit();
    void OnConnect();
    void OnDisconnect();
    void OnDetails();
    void OnChangeLogin();
    void OnOptions(int page);
    void OnProviderTest();
    void OnQuickTest();
    void OnHelp();
    // F1: the help topic alone.
    void OnHelpTopic();
    void OnSelChange();
    void OnMinimize();
    void OnTrayRestore();
    // The speed-test results as they are stored, in place of any shown.
    void ShowProviderCheckResults();
    const CDlgProviderCheckResult* GetProviderCheckResult() const
    {
        return m_pProviderCheckResult.get();
    }

    // ---- COnlineTaskParent ----
    platform::Window* GetWindow() override { return this; }
    int RunDownloadDialog(CDlgDownload& dialog) override;
    void SetConnectionStatus(const std::string& text) override;
    void ShowProviderCheckResult(std::unique_ptr<CDlgProviderCheckResult> window) override;

    // ---- CControllerDialogs ----
    bool RunSetupWizard(CActiveProvider& controller) override;
    bool RunUpdateWizard() override;
    bool RunFreeMinutes(CTarifProvider& provider) override;
    bool RunUserData(CActiveProvider& controller, const std::string& providerName, bool allowDelete,
                     bool showActivation, CEntryLogin& login) override;
    bool RunNewRasEntry(CActiveProvider& controller, CTarifProvider& provider, bool fixedProvider,
                        CNewEntryData& data) override;
    void ShowRichInfo(const std::string& text) override;

    // ---- ranking ----
    void RefreshRanking(bool useStored, bool evenWhenDisabled);
    int FillRankingList(CTarifRanking& ranking);
    void ShowProviderPrices(CTarifProvider* provider);
    void OfferCheaperTariff(int mode);
    // The marks of column 0 and the row's image.
    static std::string RankingMarks(const CTarifProvider& provider);
    static int RankingImage(const CTarifProvider& provider);
    // A price or fee in cents as the window shows it: "1.29 Ct".
    static std::string CentsText(float cents);

    // ---- status texts and "status.etc" ----
    void WriteStatusFile();
    const std::string& GetStatus() const { return m_strStatus; }
    const std::string& GetStatusMessage() const { return m_strStatusMessage; }

    CActiveProvider* GetController() const { return m_pController.get(); }
    CSettings& GetSettings() { return m_settings; }
    CTarifModel& GetTarifModel() { return m_tarifModel; }
    CCostLog& GetCostLog() { return m_costLog; }
    // The options sheet, made once the controller is ready; null before.
    CPsh_Sheet* GetSheet() const { return m_pSheet.get(); }
    bool IsInitComplete() const { return m_bInitComplete != 0; }
    bool IsHungUpByProgram() const { return m_bHungUpByProgram != 0; }
    double GetActualTime() const { return m_actualTime; }
    double GetPreviousTime() const { return m_previousTime; }
    double GetTimeJump() const { return m_timeJump; }
    bool OwnsConnectedMutex() const { return m_bConnectedMutexOwned; }

    // ---- dialer protection: the connection watch ----
    // Known phonebook entries: name to number.
    using CKnownRasEntries = std::map<std::string, CEntryNumber>;
    // Where the warnings open; without it none is shown.
    void SetWarningWindows(CDialerWarningWindows* windows) { m_pWarnings = windows; }
    void LoadWatchSettings();
    // The number of connections found; 0 when off or they cannot be listed.
    int WatchConnections();
    void CheckNewConnections(int count);
    void PruneSeenConnections(const std::vector<DvRasConn>& connectedNow);
    // stored: the entry's number as it is now; line: the number its line
    // dialled. Either reading suspicious makes the line suspicious.
    void CheckConnection(const CONNECTION_DATA& data, const CEntryNumber& stored,
                         const CEntryNumber& line);
    bool IsAllowedConnection(const std::string& entry, const CEntryNumber& stored,
                             const CEntryNumber& line);
    bool IsDialerNumber(const CEntryNumber& number);
    // kind 0 a connection, 1 a phonebook entry (null handle)
    void ShowNetworkWarning(int kind, const CONNECTION_DATA& data, const std::string& number,
                            bool hungUp);
    void AllowOnce(const std::string& entry, const std::string& number) override;
    const std::vector<DvRasConn>& GetSeenConnections() const { return m_listSeenConnections; }
    // "Einmalig zulassen": the entry with the number that was on its line.
    const std::vector<std::pair<std::string, std::string>>& GetAllowOnce() const
    {
        return m_listAllowOnce;
    }

    // ---- dialer protection: the phonebook-entry and autostart watches ----
    void LoadRasEntries();
    void WatchRasEntries();
    // False when the program's end stopped the scan: what it did not reach is unknown.
    bool EnumRasEntries(CKnownRasEntries& entries, bool pump);
    // The entries of current that known lacks or knows with another number.
    static void FindNewRasEntries(const CKnownRasEntries& current, const CKnownRasEntries& known,
                                  CKnownRasEntries& found);
    // True when no warning was opened.
    bool WarnNewRasEntries(const CKnownRasEntries& found);
    void SetKnownRasEntries(const CKnownRasEntries& entries);
    void TakeCurrentRasEntries(const std::map<std::string, std::string>& shown) override;
    void BuildRasEntries();
    void SaveRasEntries(const CKnownRasEntries& entries);
    // SaveRasEntries without waiting for the initialisation to complete.
    void StoreRasEntries(const CKnownRasEntries& entries);
    void ReadRasEntries(const std::string& itemText);
    const CKnownRasEntries& GetKnownRasEntries() const { return m_mapRasEntries; }

    void WatchAutostart();
    // These three too: false when the program's end stopped the scan.
    bool ReadAutostartFolders(CAutostartList& items, bool pump);
    bool ScanRunKey(platform::RegRoot root, const std::string& path, CAutostartList& items,
                    int type, bool pump);
    bool ScanStartupFolder(const std::string& folder, CAutostartList& items, int type, bool pump);
    // Copies of the current items that known lacks, in current order.
    static void FindNewAutostart(const CAutostartList& current, const CAutostartList& known,
                                 CAutostartList& found);
    static bool IsKnownAutostart(const CAutostartItem& item, const CAutostartList& items);
    static void FreeAutostartItems(CAutostartList& items);
    // m_arrAutostart takes the items.
    void SetKnownAutostart(CAutostartList& items);
    void TakeCurrentAutostart(const CAutostartList& shown) override;
    void ScanAutostart();
    void SaveAutostart(const CAutostartList& items);
    void ReadAutostart(const std::string& itemText);
    void ShowAutostartWarning(const CAutostartList& items);
    const CAutostartList& GetKnownAutostart() const { return m_arrAutostart; }
    void PumpMessages();
    // False as soon as the program ends meanwhile (its close, the session's
    // end, MYWM_EXIT): a scan then stops at once.
    bool PumpMessagesWithPause(int passes);

  private:
    platform::MessageLoop* Loop() const;
    // The window is closing or the loop ends: the scans stop, no watch is armed again.
    bool IsEnding() const;
    void SetTimer(uint32_t id, uint32_t ms);
    void KillTimer(uint32_t id);
    void Send(uint32_t msg, uint64_t wParam, int64_t lParam);
    void Post(uint32_t msg, uint64_t wParam, int64_t lParam);
    bool IsConnected() const;
    bool IsBusy() const;
    void SetStatus(const char* word, const std::string& message);
    void ShowOnlineLabels(bool show);
    void CreateOptionsSheet();
    // The controls of a line that stands: from its first online second on,
    // while the connected sequence still runs, and again once it ended.
    void ShowConnectedControls();
    void UpdateProviderTestButton();
    void SetProviderTestTip();
    void ResetWindowAfterClose();
    void CloseNow();
    void TakeConnectedMutex();
    void ReleaseConnectedMutex();
    void SelectProviderById(const std::string& id, bool focus);
    void ReselectAfterRanking();
    std::string FirstConnectionEntry();
    bool GiveListFocus() const;
    void OnOnlineSecond();
    void OnClockTimer();
    void OnTimeChange();
    void OnTimeServer(uint64_t code, int64_t lParam);
    void OnAutoConnect();
    void OnUrlOfDay();
    void StartUpdater();
    void CloseProviderCheckResult();
    void OnRemoteConnect();
    void OnRemoteDialEntry();
    void OnRemoteHangup();
    void OnRemoteExit();
    std::string InstallPath(const char* name);
    // Whole minutes of a date, for the refresh rule.
    static int64_t MinuteOf(double date);

    CDalvanoApp& m_app;
    CMainDialogView* m_pView = nullptr;
    bool m_bAfterDll = false;
    platform::NamedMutex m_hConnectedMutex;
    bool m_bConnectedMutexOwned = false;
    platform::NamedMutex m_instanceMutex;
    double m_actualTime = 0.0;
    double m_previousTime = 0.0;
    double m_timeJump = 0.0; // in seconds
    std::string m_strStatusMessage;
    std::string m_strStatus;
    CTarifModel m_tarifModel;
    CSettings m_settings;
    CCostLog m_costLog;
    // before the controller, which borrows them
    CReport m_report{&m_settings};
    CTimeServerThreadFactory m_clockFactory{&m_settings};
    COnlineJobs m_onlineJobs;
    // made with the controller, once the loop runs
    std::unique_ptr<CMailCheck> m_pMailCheck;
    std::unique_ptr<CActiveProvider> m_pController;
    CMessageHelper m_messageHelper;
    // made once at the initialisation, after the controller it borrows
    std::unique_ptr<COptionsOwner> m_pSheetOwner;
    std::unique_ptr<CPsh_Sheet> m_pSheet;
    // the speed-test results while their window is open
    std::unique_ptr<CDlgProviderCheckResult> m_pProviderCheckResult;
    int m_bHungUpByProgram = 0;
    int m_bInitComplete = 0;
    bool m_bSplashShown = false;
    bool m_bClosing = false;
    // "Trennen" came during the connected sequence: the hang-up follows it.
    bool m_bHangUpAfterSequence = false;
    // The minute of the last ranking refresh: a refresh is due whenever it changed.
    int64_t m_lastRefreshMinute = -1;

    // ---- dialer protection ----
    // The watch timers: each stops itself while it runs.
    void OnWatchTimer(uint32_t id);
    // What the three closing paths store of the watches.
    void SaveWatchLists();
    // The connection watch's own number test, with the line's dial prefix.
    std::string WatchDialPrefix();
    bool IsOwnConnection(const CONNECTION_DATA& data, const CEntryNumber& stored,
                         const CEntryNumber& line);
    // Uses up one "Einmalig zulassen" of the entry with the line's number
    // (the number itself, not its digits with a break before another one);
    // false when there is none.
    bool TakeAllowOnce(const std::string& entry, const CEntryNumber& line);
    CDialerWarningWindows* m_pWarnings = nullptr;
    // the connections examined and still there, by their handles
    std::vector<DvRasConn> m_listSeenConnections;
    std::vector<std::pair<std::string, std::string>> m_listAllowOnce;
    CKnownRasEntries m_mapRasEntries;
    CAutostartList m_arrAutostart;
    int m_bRasWatchStarted = 0;
    // whether the setup had finished when this start began: the wizard may
    // finish it before the phonebook list is read
    bool m_bSetupFinished = false;
};
