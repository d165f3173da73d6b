#pragma once
#include "config/Registry.h"
#include "platform/registry/ServerAddress.h"
#include "platform/shell/Shell.h"
#include "settings/AutostartItem.h"
#include "settings/RasEntryItem.h"
#include "tariffs/TarifProvider.h"
#include "tariffs/TarifSettings.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

// The main program's settings: one getter and setter per stored value, each
// with its default and its text form; for the current run the server
// information texts, the fallback provider, the expert mode and the parsed
// dialer-protection lists. Every getter reads the store afresh, so every
// instance sees the same values; the in-memory parts are per instance and
// only the main dialog's long-lived one carries them.
class CSettings : public CRegistry, public CTarifSettings
{
  public:
    struct Rect
    {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
        bool operator==(const Rect&) const = default;
    };

    CSettings();
    ~CSettings() override;
    CSettings(const CSettings&) = delete;
    CSettings& operator=(const CSettings&) = delete;

    // ---- stored values ----
    std::string GetDefaultDFUDeviceName();
    void SetDefaultDFUDeviceName(const std::string& name);
    std::string GetDefaultDFUDeviceTyp();
    void SetDefaultDFUDeviceTyp(const std::string& type);
    std::string GetDefaultDialString();
    void SetDefaultDialString(const std::string& dialString);
    std::string GetCurrentTarif() override;
    void SetCurrentTarif(const std::string& date) override;
    std::string GetCheckTarif();
    void SetCheckTarif(const std::string& date);
    std::string GetCurrentDialer();
    void SetCurrentDialer(const std::string& date);
    std::string GetMessageOfDay();
    void SetMessageOfDay(const std::string& date);
    std::string GetDefaultConnection();
    void SetDefaultConnection(const std::string& providerId);
    std::string GetUpdateFrequence();
    void SetUpdateFrequence(const std::string& text);
    std::string GetAutomatic();
    void SetAutomatic(const std::string& text);
    FilterFlags GetFilter() override;
    void SetFilter(const FilterFlags& flags) override;
    std::string GetFilterProvider() override;
    void SetFilterProvider(const std::string& ids);
    std::string GetNotInFilterProvider() override;
    void SetNotInFilterProvider(const std::string& ids);
    std::string GetPOP3();
    void SetPOP3(const std::string& mode);
    int GetSSLLogin();
    void SetSSLLogin(int ssl);
    std::string GetPOP3Postfach();
    void SetPOP3Postfach(const std::string& user);
    // The mailbox password, stored enciphered.
    std::string GetDefaultBit();
    void SetDefaultBit(const std::string& password);
    std::string GetPOPSpeichern();
    void SetPOPSpeichern(const std::string& text);
    // Numbers read into the range their options page takes; the default
    // where a stored one is outside it.
    static constexpr int kMaxRedials = 9999;
    static constexpr int kMaxDialPauseSeconds = 9999;
    int GetMaxDialAttempts();
    void SetMaxDialAttempts(int attempts);
    int GetWaitingTimeForDialAttempts();
    void SetWaitingTimeForDialAttempts(int seconds);
    // The whole time, in seconds, that the server information (and its
    // banner) and the tariff download (also the speed test's) may take.
    static constexpr int kMaxDownloadSeconds = 86400;
    int GetServerInfoTimeout();
    void SetServerInfoTimeout(int seconds);
    int GetTarifDownloadTimeout();
    void SetTarifDownloadTimeout(int seconds);
    std::string GetBannerTime();
    void SetBannerTime(const std::string& date);
    // 0 off, 1 every dial-in, 2 first dial-in of the day, -1 ("X") run the
    // update wizard at the next start.
    int GetProviderCheck();
    void SetProviderCheck(int mode);
    // "time=" and the 15-digit client id, made on first use.
    std::string GetDefaultKey();
    // The report id of up to 64 characters, made on first use.
    std::string GetDefaultKeyR();
    std::string GetRechnungsTyp();
    void SetRechnungsTyp(const std::string& type);
    Rect GetProviderGroesse();
    void SetProviderGroesse(const Rect& rect);
    bool GetShowQuickTestInfo();
    void SetShowQuickTestInfo(bool show);
    bool GetProviderTyp();
    void SetProviderTyp(bool on);
    void SetLastNtpConnect(int time);
    // The text forms of the values above, for their getters and setters.
    static FilterFlags ParseFilter(const std::string& text);
    static int ParseProviderCheck(const std::string& text);
    static Rect ParseProviderGroesse(const std::string& text);
    static std::string FormatProviderGroesse(const Rect& rect);
    // The installation folder without one trailing backslash; empty when missing.
    std::string GetPATH() const override;

    // ---- server information of the current run (never stored) ----
    std::string GetUrlOfDay() const { return m_strUrlOfDay; }
    void SetUrlOfDay(const std::string& url) { m_strUrlOfDay = url; }
    std::string GetTarifUrl() const { return m_strTarifUrl; }
    void SetTarifUrl(const std::string& url) { m_strTarifUrl = ForceHttps(url); }
    std::string GetTarifDate() const { return m_strTarifDate; }
    void SetTarifDate(const std::string& date) { m_strTarifDate = date; }
    std::string GetDailyTip() const { return m_strDailyTip; }
    void SetDailyTip(const std::string& tip) { m_strDailyTip = tip; }
    std::string GetAutoUpdaterUrl() const { return m_strAutoUpdaterUrl; }
    void SetAutoUpdaterUrl(const std::string& url) { m_strAutoUpdaterUrl = ForceHttps(url); }
    std::string GetBannerUrl() const { return m_strBannerUrl; }
    void SetBannerUrl(const std::string& url) { m_strBannerUrl = ForceHttps(url); }
    std::string GetReportingSend() const { return m_strReportingSend; }
    void SetReportingSend(const std::string& onOff) { m_strReportingSend = onOff; }
    std::string GetTarifUpdateTip() const { return m_strTarifUpdateTip; }
    void SetTarifUpdateTip(const std::string& tip) { m_strTarifUpdateTip = tip; }
    bool GetTracking() const { return m_bTracking; }
    void SetTracking(bool tracking) { m_bTracking = tracking; }
    // the program's download address and its server date, and two further
    // tariff addresses; the addresses are forced to "https://" as the
    // other download addresses are
    std::string GetDialerUrl() const { return m_strDialerUrl; }
    void SetDialerUrl(const std::string& url) { m_strDialerUrl = ForceHttps(url); }
    std::string GetDialerDate() const { return m_strDialerDate; }
    void SetDialerDate(const std::string& date) { m_strDialerDate = date; }
    std::string GetProviderCheckUrl() const { return m_strProviderCheckUrl; }
    void SetProviderCheckUrl(const std::string& url) { m_strProviderCheckUrl = ForceHttps(url); }
    std::string GetTarifMirrorUrl() const { return m_strTarifMirrorUrl; }
    void SetTarifMirrorUrl(const std::string& url) { m_strTarifMirrorUrl = ForceHttps(url); }
    static std::string GetServerInfoFileName() { return "msg-3.0.xml"; }

    // ---- servers ----
    // A server of platform::servers (platform/registry/ServerAddress.h) with
    // its host and port from the machine-wide settings, by default the
    // built-in address: GetServer(platform::servers::kReport).Url().
    static platform::ServerEndpoint GetServer(const platform::ServerAddress& address);

    // ---- further operations ----
    // Machine-wide settings that replace the fallback provider's built-in login.
    static constexpr const char* kFallbackUserNameValue = "FallbackUserName";
    static constexpr const char* kFallbackPasswordValue = "FallbackPassword";
    CTarifProvider* GetDefaultProvider() override { return &m_DefaultProvider; }
    // The user's application-data folder + "\Dalvano", else the installation folder.
    std::string GetAppDataFolder() const;
    // A leading "http://" becomes "https://"; other texts stay.
    static std::string ForceHttps(const std::string& url);
    int GetExpertMode() const { return m_bExpertMode; }
    void SetExpertMode(int mode) { m_bExpertMode = mode; }

    // ---- dialer-protection items ----
    static constexpr const char* kConnectionWatch = "ConnectionWatch";
    static constexpr const char* kRasEntryWatch = "RasEntryWatch";
    static constexpr const char* kAutoStartWatch = "AutoStartWatch";
    static constexpr const char* kDialerPreselection = "DialerPreselection";
    static constexpr const char* kValidRasNumbers = "ValidRasNumbers";
    static constexpr const char* kValidRasEntries = "ValidRasEntries";
    static constexpr const char* kRasEntries = "RasEntries";
    static constexpr const char* kMyAutostart = "MyAutostart";
    // The built-in prefix list, parsed like a stored one.
    static const char* const kBuiltInPreselection;

    // Enciphers name and text and writes the value. The store and the read
    // share one bound (kMaxProtectedBytes), so whatever is written reads back
    // whole; a longer text is not written (the stored one stays), and the log says so.
    void WriteProtectedItem(const std::string& itemName, const std::string& key,
                            const std::string& itemText);
    // True and the deciphered item text when the value exists and has data.
    // A value that is there but empty or cannot be read gives false with
    // *unreadable set, and the log says why: it must not count as missing,
    // which would take whatever is there now as known.
    bool ReadProtectedItem(const std::string& itemName, const std::string& key,
                           std::string& itemText, bool* unreadable = nullptr);
    static constexpr size_t kMaxProtectedBytes = 16u << 20;
    // A line for the log about a protected item.
    static void LogProtectedItem(const std::string& itemName, const std::string& why);
    // The value name under which an item is stored: its enciphered name up to
    // the first zero byte, unless that is empty or the same as another item's
    // (some configured keys do that); then the whole enciphered name in
    // hexadecimal. Every item has a name of its own under any key.
    std::string ProtectedValueName(const std::string& itemName, const std::string& key);
    // The item name enciphered with RC4, every byte; empty when the cipher
    // refuses.
    std::string EncipheredName(const std::string& itemName, const std::string& key);
    // The integrity tail: the raw MD5 bytes of the text, cut at the first zero.
    static std::string MakeDigest(const std::string& valueText);
    // Splits off the tail at the first "*###*" and checks it.
    static bool VerifyItem(std::string& itemText);
    // Tail, the matching parser, then the write: what every writer does.
    void StoreProtectedItem(const std::string& itemName, const std::string& valueText);
    // Reads an item and hands it to its parser; false when it is missing or
    // cannot be read (*unreadable then tells which). A parser keeps what it
    // has when the item's check fails; the log says so.
    bool LoadProtectedItem(const std::string& itemName, bool* unreadable = nullptr);

    // What a start finds of a stored list of the dialer protection.
    enum class StoredList
    {
        Read,       // there and checked: the text goes to its parser
        FirstStart, // not there, and the setup has not finished yet
        Damaged,    // nothing of it may count as known or allowed
    };
    // Reads a list item. Once the setup has finished, a list that is gone
    // is damaged like one that is empty, cut or cannot be read: taking what
    // is there now as known would take a dialer's entries with it. A damaged
    // list is noted for TakeDamagedLists, and the log says why.
    StoredList ReadStoredList(const std::string& itemName, bool setupFinished,
                              std::string& itemText);
    // True once the setup wizard has finished. Its finish stores the device
    // last, and a start without it runs the wizard again, so clearing it
    // gives no first start that the user would not see.
    bool HasFinishedSetup();
    // The lists found damaged since the last call, in the order found.
    std::vector<std::string> TakeDamagedLists();
    // The German text that tells the user about damaged lists.
    static std::string DamagedListsText(const std::vector<std::string>& itemNames);

    void ParseConnectionWatch(const std::string& itemText);
    void ParseRasEntryWatch(const std::string& itemText);
    void ParseAutoStartWatch(const std::string& itemText);
    void ParseDialerPreselection(const std::string& itemText);
    void ParseValidRasNumbers(const std::string& itemText);
    void ParseValidRasEntries(const std::string& itemText);
    // The lists the main dialog keeps: filled only when the item verifies.
    static bool ParseRasEntries(const std::string& itemText, CRasEntryList& list);
    static bool ParseMyAutostart(const std::string& itemText, CAutostartList& list);
    // Stores the known autostart items, as the main dialog keeps them.
    void StoreMyAutostart(const CAutostartList& items);

    int GetConnectionWatch() const { return m_nConnectionWatch; }
    int GetRasEntryWatch() const { return m_nRasEntryWatch; }
    int GetAutoStartWatch() const { return m_nAutoStartWatch; }
    const std::vector<std::string>& GetDialerPreselection() const
    {
        return m_arrDialerPreselection;
    }
    const CRasEntryList& GetValidRasNumbers() const { return m_arrValidRasNumbers; }
    const CRasEntryList& GetValidRasEntries() const { return m_arrValidRasEntries; }
    void ClearValidRasNumbers() { m_arrValidRasNumbers.clear(); }
    void ClearValidRasEntries() { m_arrValidRasEntries.clear(); }
    const std::string& GetProtectionPassphrase() const { return m_strProtectionPassphrase; }
    bool IsAutostartIgnored(const std::string& name) const;

    // ---- shell and system ----
    bool HasAutostartLink();
    // The autostart item of the program's own startup shortcut, as the
    // autostart watch finds it; null when there is no shortcut.
    std::unique_ptr<CAutostartItem> OwnAutostartItem();
    // true: create the startup shortcut unless it exists; false: delete it.
    void SetAutostartLink(bool on);
    // Adds (name, path, type 7) to the main window's known autostart items
    // unless it is there, and stores them; nothing without a main window.
    void AddOwnAutostartEntry(const std::string& name, const std::string& linkPath);
    // The main window hands in its known autostart items (nullptr: none).
    static void SetMainAutostartList(CAutostartList* list);
    std::string GetProductVersion();
    std::string GetDiskFreeText();
    static std::string MakeGuidText(const platform::Guid& guid);

  private:
    std::string ReadText(const char* name, const char* fallback);
    int ReadInt(const char* name, int fallback, int lowest, int highest);
    bool ReadFlag(const char* name, bool fallback);
    void WriteInt(const char* name, int value);
    void WriteFlag(const char* name, bool value);
    // The stored id when it is longer than one character, else a new one
    // from `make`, stored unless another process stored one first.
    std::string MakeIdOnce(const char* valueName, const std::function<std::string()>& make);
    std::string AutostartLinkPath();
    // Hands an item text to the parser of the item, if this object keeps it.
    void ParseItem(const std::string& itemName, const std::string& itemText);

    std::string m_strDialString;
    std::string m_strDeviceType;
    std::string m_strDeviceName;
    bool m_bTracking = false;
    std::string m_strTarifUpdateTip;
    CTarifProvider m_DefaultProvider;
    mutable std::string m_strInstallFolder;
    std::string m_strBannerUrl;
    std::string m_strTarifUrl;
    std::string m_strUrlOfDay;
    std::string m_strDailyTip;
    std::string m_strAutoUpdaterUrl;
    std::string m_strTarifDate;
    std::string m_strDialerUrl;
    std::string m_strDialerDate;
    std::string m_strProviderCheckUrl;
    std::string m_strTarifMirrorUrl;
    std::string m_strProtectionPassphrase;
    std::vector<std::string> m_damagedLists;
    int m_nConnectionWatch = 3;
    int m_nRasEntryWatch = 2;
    int m_nAutoStartWatch = 1;
    int m_bExpertMode = 0;
    CRasEntryList m_arrValidRasEntries;
    CRasEntryList m_arrValidRasNumbers;
    std::vector<std::string> m_arrDialerPreselection;
    std::string m_strReportingSend = "ON";
    std::vector<std::string> m_arrIgnoredAutostart;
};
