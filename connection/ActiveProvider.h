#pragma once
#include "connection/KeptConnection.h"
#include "connection/OnlineSession.h"
#include "platform/loop/Prompter.h"
#include "rasdial/RasEntry.h"
#include "tariffs/AssignmentStore.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CClockThread;
class CClockThreadFactory;
class CControllerDialogs;
class CControllerMessages;
class CCostLogSink;
class CMailPoll;
class COnlineTasks;
class CSessionReport;
class CSettings;
class CTarifModel;
class CTarifProvider;
struct CEntryLogin;

namespace platform
{
class Window;
}

// The controller's result for a dial that the user cancelled or that never started.
constexpr int DIAL_CANCELLED = 99999;

// Results of the clock thread, as it reports them with MYWM_TIMESERVER.
constexpr int kSyncClockSet = 1038;
constexpr int kSyncFailed = 1039;
constexpr int kSyncClockRight = 1040;

// The connection controller: dials the chosen provider through the
// product's phonebook entry (or the provider's own) with redial, meters the
// running connection in segments, runs the jobs after dialling in, and hangs
// up leaving the cost log, the usage counters and the report right. It works
// on the user-interface thread, arms the main dialog's online timers itself
// and reaches the windows only through the narrow interfaces it is given.
class CActiveProvider
{
  public:
    // Everything borrowed; any of the pointers may be null.
    CActiveProvider(CSettings* settings, CTarifProvider* defaultProvider,
                    CControllerMessages* messageHelper, CSessionReport* report,
                    platform::Window* mainDialog);
    virtual ~CActiveProvider();
    CActiveProvider(const CActiveProvider&) = delete;
    CActiveProvider& operator=(const CActiveProvider&) = delete;

    // ---- the services the windows and the online tasks give (borrowed) ----
    void SetDialogs(CControllerDialogs* dialogs) { m_pDialogs = dialogs; }
    CControllerDialogs* GetDialogs() const { return m_pDialogs; }
    void SetOnlineTasks(COnlineTasks* tasks) { m_pTasks = tasks; }
    void SetMailPoll(CMailPoll* mail) { m_pMail = mail; }
    void SetCostLog(CCostLogSink* costLog) { m_pCostLog = costLog; }
    void SetClockThreadFactory(CClockThreadFactory* factory) { m_pClockFactory = factory; }
    // The options -btx and -ras of the command line (or a forwarded dial-entry
    // command): dial that phonebook entry instead of the provider's.
    void SetBtxEntry(bool btx, const std::string& entryName);

    // ---- construction, start-up check, dialling ----
    void SetTarifModel(CTarifModel* model);
    void SetProvider(CTarifProvider* provider);
    CTarifProvider* GetProvider() const { return m_pProvider; }
    // The start-up check; false ends the program (the main dialog got WM_CLOSE).
    bool Initialize();
    // Dials the provider; false when the dial failed.
    bool Connect();
    void CancelDial();
    bool IsConnected();
    // The two lines of the main dialog for a MYWM_DIAL_STATUS message.
    void ShowDialStatus(uint64_t wParam, int64_t lParam, std::string& attemptLine,
                        std::string& statusLine);
    bool RunSetupWizard();
    bool RunUpdateWizard();

    // ---- the connected sequence, billing and hang-up ----
    void OnConnected();
    // Ends the waits of a connected sequence in progress (the user hangs up
    // meanwhile); the sequence returns without its online jobs.
    void EndConnectedSequence() { m_bEndSequence = true; }
    bool IsInConnectedSequence() const { return m_bInSequence; }
    bool HangUp();
    // The main dialog's billing timer: one unit, after a segment change when
    // the provider's tariff changed.
    void BillingTick();
    // Busy phases nest; the ticks counted meanwhile are billed when the
    // outermost one ends.
    void SetBusy();
    void EndBusy();
    bool IsBusy() const { return m_nBusy > 0; }
    void AddPendingUnit() { ++m_nPendingUnits; }
    void ClearPendingUnits() { m_nPendingUnits = 0; }
    int GetPendingUnits() const { return m_nPendingUnits; }
    void CalculateActualOnlineCost();
    bool StartTimeServerThread(platform::Window* owner);
    void StopTimeServerThread();
    void SetTimeSyncResult(int code, float offsetSeconds);
    void SetTimeChanged() { m_bTimeChanged = 1; }
    void ApplyClockOffset(int seconds, double start);
    // The main dialog's IDT_SESSION_CHECK handler: re-anchors the times when
    // the report's drifted from the start as the monotonic clock measured it.
    void VerifyStartTime();
    // A clock jump of d days while connected.
    void OnTimeChanged(double d);
    // Whether the reachability host answers a TCP connection.
    bool CheckConnection();
    bool HasSecondConnection();
    // A metered connection that the session no longer sees: the line was
    // dropped outside the program.
    bool IsLineLost();
    // The lost-line path: hang-up with the lost mark, then the warning when
    // the dialer protection is on.
    void HandleLostConnection();
    // Whether the line is one the start-up check has still to judge: a line
    // of the product's entry that no running program holds. The check ends
    // and bills such a line of the previous run; the connection watch
    // judges the line only after it.
    bool AwaitsStartUpCheck(DvRasConn conn);
    void PumpMessages();
    void PumpMessagesFor100ms();
    void SetEntryName(const std::string& name) { m_strEntryName = name; }
    const std::string& GetEntryName() const { return m_strEntryName; }

    // ---- after-connect jobs ----
    void RunOnlineJobs();
    void SkipFirstPage();
    void CheckPriceChange(float oldPrice);
    // Starts a mailbox poll; true when one went out.
    bool StartMailCheck();

    // ---- provider entries and logins ----
    int DialProviderEntry();
    int DialBtxEntry();
    int CreateProviderEntry(CTarifProvider* provider, std::string& entryName);
    std::string MakeUniqueEntryName(const std::string& name);
    void GetEntryLoginData(std::string& user, std::string& password, bool& saved);
    void SetEntryLoginData(const std::string& user, const std::string& password, bool save);
    int EditProviderLogin(std::string& password, bool allowDelete, bool showActivation);
    void DeleteProviderEntry(CTarifProvider* provider);
    int ResetOwnEntry();
    const std::vector<std::string>& GetDeviceList();
    void GetDevice(std::string& name, std::string& type, int index);

    // ---- accessors ----
    COnlineSession& GetSession() { return m_session; }
    CSettings* GetSettings() const { return m_pSettings; }
    CTarifModel* GetTarifModel() const { return m_pTarifModel; }
    CAssignmentStore& GetAssignmentStore() { return m_assignments; }
    CCostLogSink* GetCostLog() const { return m_pCostLog; }
    platform::Window* GetMainDialog() const { return m_pMainDlg; }
    void SetAfterDll(bool afterDll) { m_bAfterDll = afterDll; }
    bool GetAfterDll() const { return m_bAfterDll; }
    void SetJobConnection(bool job) { m_bJobConnection = job; }
    bool IsJobConnection() const { return m_bJobConnection; }
    void SetConnectionLost(bool lost) { m_bConnectionLost = lost; }
    bool IsConnectionLost() const { return m_bConnectionLost; }
    void SetSkipProviderTest(bool skip) { m_bSkipProviderTest = skip; }
    bool IsDialling() const { return m_bDialling; }
    // Called after each step whose result outlives a kill: the kept state
    // of a connection written or cleared, a record written, a counter
    // counted, a line hung up. The tests end the process there.
    void SetDurablePointHook(std::function<void()> hook) { m_durablePointHook = std::move(hook); }
    bool GetServerInfoFetched() const { return m_bServerInfoFetched; }
    int GetSyncResult() const { return m_nSyncResult; }

  protected:
    // One attempt of the redial loop: the session dials the entry.
    virtual int DialOnce(char* prefix, char* user, char* password);

  private:
    int DialViaOwnEntry();
    int RedialLoop(const char* user, const char* password, bool usePrefix);
    // Sleeps between two attempts while pumping messages; ends early on cancel.
    void PauseBetweenAttempts(uint32_t ms);
    // Rewrites the product's entry with the provider's number; noCustomDial
    // takes the dial-up library out of it while the program dials itself.
    int RewriteOwnEntry(bool noCustomDial);
    // Waits while pumping messages (the user interface stays alive).
    void Wait(uint32_t ms);
    void ShowBox(unsigned stringId, platform::PromptIcon icon);
    // "Der Verbindungsaufbau ... fehlgeschlagen." with the error text.
    void ShowConnectFailed(const char* errorText);
    // A fatal start-up failure: the message, WM_CLOSE to the main dialog.
    bool Fatal(unsigned stringId);
    void SetMainTimer(uint32_t id, uint32_t ms);
    void KillMainTimer(uint32_t id);
    // The pause of the after-connect jobs; false when the line is gone.
    bool JobPause();
    // The connected sequence's wait for the clock thread; false when it ended
    // the sequence (line gone or a new dial).
    bool AwaitClockResult();
    bool SequenceInterrupted() const { return m_bDialling || m_bEndSequence; }
    void WriteSegment(const CCostSegment& segment);
    // Arms the billing timer for the next unit the line's time makes due.
    void ArmBillingTimer(uint64_t now);
    // Where the metered line ended, on the clock of platform::TickMs(): now
    // while it stands, else where the dial-up service says it went down,
    // and never before it was last seen up.
    uint64_t LineEndTick(uint64_t now);
    // The start-up check's look for lines of the product's entry that a
    // killed or crashed run left standing: each one that dialled a
    // provider's number is hung up, entered in the cost log and the usage
    // counters, and the user is told.
    void EndLeftoverLines();
    // A line of the product's entry that no running process holds.
    bool IsUnheldOwnLine(const DvRasConnection& line);
    // The provider whose dial-in number the line dialled, else null.
    CTarifProvider* ProviderDialledAs(DvRasConn conn);
    // The provider's tariff at that moment with that many online minutes
    // counted, as a segment without times; the provider keeps these values
    // until it is evaluated again.
    CCostSegment TarifAt(CTarifProvider& provider, double when, int onlineMinutes);
    // The records of a leftover line's time from the line's time restMs to
    // stoodMs, split where the tariff changes as the running meter splits a
    // connection. `start`: the local date-time at restMs; `minutes`: the
    // online minutes counted at the line's time 0 (-1: none).
    std::vector<CCostSegment> BillLineTime(CTarifProvider& provider, uint64_t restMs,
                                           uint64_t stoodMs, double start, bool continued,
                                           int minutes);
    // Ends a leftover line: its rest billed and made durable, then hung up;
    // the records billed now, or none when it never came up or still
    // stands. `kept`: what its killed run kept of it, or null.
    std::optional<std::vector<CCostSegment>>
    EndLeftoverLine(DvRasConn conn, CTarifProvider& provider, const CKeptConnection* kept);
    // Writes the records the log does not hold yet; false when one failed.
    bool WriteMissingRecords(const std::vector<CCostSegment>& records);
    // Counts the provider's online minutes up to `countTo` (-1: none).
    void CountUpTo(CTarifProvider* provider, int countTo);
    // The online minutes the provider's counter holds; -1 when none is counted.
    int CountedMinutes(const CTarifProvider& provider) const;
    // The kept state of the running connection, rewritten at each segment
    // the meter writes; cleared at its hang-up.
    void KeepConnection();
    void ForgetConnection();
    std::string KeptFolder() const;
    void DurablePoint()
    {
        if (m_durablePointHook)
            m_durablePointHook();
    }
    // The line's time (as the dial-up service counts it) at a tick of
    // platform::TickMs() while the metered line stands.
    uint64_t LineTimeAt(uint64_t tick) const;
    // A tariff reload re-points the session's provider; the active one follows by id.
    void FollowSessionProvider();
    bool LookupAssignedEntry(const CTarifProvider& provider, std::string& entry);
    // The dialogs, or null after telling the user that the window a step
    // needs is not there (the step then counts as cancelled).
    CControllerDialogs* Dialogs();
    void RefreshRanking(int64_t evenDisabled);

    bool m_bServerInfoFetched = false;
    bool m_bJobConnection = false;
    bool m_bAfterDll = false;
    bool m_bConnectionLost = false;
    bool m_bCancel = false;
    int m_nSyncResult = 0;
    float m_fClockOffset = 0.0f;
    bool m_bDialling = false;
    bool m_bEndSequence = false;
    bool m_bInSequence = false;
    int m_nPendingUnits = 0;
    int m_nBusy = 0;
    int m_bTimeChanged = 0;
    uint64_t m_nConnectedTickMs = 0; // platform::TickMs() when the line came up
    // platform::TickMs() when a cancel hung the metered line up before
    // HangUp() closed its meter (0 while it stands).
    uint64_t m_nLineEndTickMs = 0;
    // platform::TickMs() when the metered line was last seen connected, and
    // when it came up as the dial-up service counts its time (when it tells).
    uint64_t m_nLineSeenTickMs = 0;
    std::optional<uint64_t> m_oLineUpTickMs;
    bool m_bSkipProviderTest = false;
    bool m_bLeftoversEnded = false;
    CKeptConnection m_kept; // of the running connection
    bool m_bKeeping = false;
    std::function<void()> m_durablePointHook;
    std::vector<std::string> m_strDevices;
    CAssignmentStore m_assignments;
    CTarifModel* m_pTarifModel = nullptr;
    platform::Window* m_pMainDlg = nullptr;
    CControllerMessages* m_pMessageHelper = nullptr;
    CSettings* m_pSettings = nullptr;
    CTarifProvider* m_pProvider = nullptr;
    // The active provider's id, and whether the record is one of the model's
    // (a reload replaces those; the settings' fallback provider stays).
    std::string m_strProviderId;
    bool m_bProviderInModel = false;
    COnlineSession m_session;
    CRasEntry m_rasEntry;
    bool m_bOwnEntryCustomDialOff = false;
    // The number the product's entry was rewritten with for this dial.
    std::string m_strOwnEntryNumber;
    CSessionReport* m_pReport = nullptr;
    std::unique_ptr<CClockThread> m_pTimeThread;
    std::string m_strEntryName;
    bool m_bBtx = false;
    std::string m_strBtxEntry = "null";
    CControllerDialogs* m_pDialogs = nullptr;
    COnlineTasks* m_pTasks = nullptr;
    CMailPoll* m_pMail = nullptr;
    CCostLogSink* m_pCostLog = nullptr;
    CClockThreadFactory* m_pClockFactory = nullptr;
};
