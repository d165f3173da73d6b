#pragma once
#include "ui/core/DlgProvidercheck.h"
#include "ui/core/Ppg_Erweitert.h"
#include "ui/core/Ppg_Kosten.h"
#include "ui/core/Ppg_Optionen.h"

#include <string>

class CActiveProvider;
class COnlineJobs;
class COptionsDialogs;
class COptionsOwner;
class CSettings;
class CTarifModel;

namespace platform
{
class DialogView;
class SheetPage;
class DialogHandler;
} // namespace platform

// The options sheet: four pages, made once by the main dialog and shown
// modally on a start page; after OK it stores what pages Standard and
// Anbieter-Test hold. Its window exists only while it is shown: the window
// adds the pages in index order (Page, Handler), hands each its view, and
// starts on the page OnInitDialog answers.
class CPsh_Sheet
{
  public:
    static constexpr const char* kTitle = "Korvex Dalvano Optionen";
    // start page codes
    enum StartPage
    {
        kStartStandard = 1,
        kStartErweitert = 2,
        kStartKosten = 3,
        kStartProviderTest = 4
    };
    // the pages' indexes
    enum PageIndex
    {
        kPageStandard = 0,
        kPageErweitert = 1,
        kPageProviderTest = 2,
        kPageKosten = 3,
        kPageCount = 4
    };

    CPsh_Sheet();
    CPsh_Sheet(const CPsh_Sheet&) = delete;
    CPsh_Sheet& operator=(const CPsh_Sheet&) = delete;

    // ---- borrowed from the main dialog; the pages take them from here ----
    void SetActiveProvider(CActiveProvider* controller) { m_pController = controller; }
    CActiveProvider* GetActiveProvider() const { return m_pController; }
    void SetTarifModel(CTarifModel* model) { m_pTarifModel = model; }
    CTarifModel* GetTarifModel() const { return m_pTarifModel; }
    void SetSettings(CSettings* settings) { m_pSettings = settings; }
    CSettings* GetSettings() const { return m_pSettings; }
    // the online jobs give the tariff update its controller and download window
    void SetOnlineJobs(COnlineJobs* jobs) { m_pOnlineJobs = jobs; }
    COnlineJobs* GetOnlineJobs() const { return m_pOnlineJobs; }
    void SetOwner(COptionsOwner* owner) { m_pOwner = owner; }
    COptionsOwner* GetOwner() const { return m_pOwner; }
    // set by the window layer before each showing
    void SetDialogs(COptionsDialogs* dialogs) { m_pDialogs = dialogs; }
    COptionsDialogs* GetDialogs() const { return m_pDialogs; }

    void SetStartPage(int code) { m_nStartPage = code; }
    int GetStartPage() const { return m_nStartPage; }

    platform::SheetPage& Page(int index);
    platform::DialogHandler& Handler(int index);
    // The controls of the page's window, for this showing.
    void SetPageView(int index, platform::DialogView* view);
    // The tab titles, as the pages' templates name them.
    static const char* PageTitle(int index);

    // The sheet's window is up with its pages added: the texts of its
    // buttons, the starting values of page Anbieter-Test. Answers the index
    // of the page to show first.
    int OnInitDialog(platform::DialogView* buttons);
    // The help button and F1, on the page of that index.
    void OnHelp(int pageIndex);
    static int HelpTopic(int pageIndex);

    // After OK: the values of pages Standard and Anbieter-Test into the settings.
    void ApplyChanges();

    CPpg_Optionen& GetPageOptionen() { return m_pageOptionen; }
    CPpg_Erweitert& GetPageErweitert() { return m_pageErweitert; }
    CDlgProvidercheck& GetPageProviderTest() { return m_pageProviderTest; }
    CPpg_Kosten& GetPageKosten() { return m_pageKosten; }

    // The device type stored for a device and a dial string: an "i" in the
    // dial string makes it "isdn", then an "m" makes it "modem".
    static std::string DeviceTypeFor(const std::string& deviceType, const std::string& dialString);

  private:
    // The page of the index as one of the roles every page has.
    template <class Role> Role& PageAs(int index);

    CDlgProvidercheck m_pageProviderTest;
    CPpg_Erweitert m_pageErweitert;
    CPpg_Kosten m_pageKosten;
    CPpg_Optionen m_pageOptionen;
    int m_nStartPage = kStartStandard;
    CActiveProvider* m_pController = nullptr;
    CTarifModel* m_pTarifModel = nullptr;
    CSettings* m_pSettings = nullptr;
    COnlineJobs* m_pOnlineJobs = nullptr;
    COptionsOwner* m_pOwner = nullptr;
    COptionsDialogs* m_pDialogs = nullptr;
};
