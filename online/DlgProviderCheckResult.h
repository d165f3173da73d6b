#pragma once
#include "online/ProviderCheckData.h"
#include "platform/loop/Window.h"
#include "settings/Settings.h"

#include <array>
#include <string>
#include <vector>

class COnlineController;
class COnlineTaskParent;
class CTarifModel;

// What the speed-test result window's logic needs of its window.
class CProviderCheckResultView
{
  public:
    using Texts = std::array<std::string, 4>;
    using Widths = std::array<int, 4>;

    virtual ~CProviderCheckResultView() = default;
    // The list's columns, left aligned.
    virtual void SetColumns(const Texts& headers, const Widths& widths) = 0;
    virtual void SetColumnWidths(const Widths& widths) = 0;
    virtual void AddRow(const Texts& texts) = 0;
    // Scrolls the row into view and makes it the hot item.
    virtual void ShowRow(int row) = 0;
    virtual CSettings::Rect GetWindowRect() = 0;
    virtual void SetWindowRect(const CSettings::Rect& rect) = 0;
    // Keeps the position.
    virtual void SetWindowSize(int width, int height) = 0;
    virtual int GetListClientWidth() = 0;
    // The rich-text help window in help mode.
    virtual void ShowRichHelp(const std::string& text) = 0;
};

// The logic of the modeless speed-test result window (template 184): the
// measurements of "providercheck.usr" as a local ranking, fastest first.
// Constructed with a provider id it records that measurement first. The
// main dialog keeps at most one; OK posts MYWM_RANKING_CLOSED to it.
class CDlgProviderCheckResult : public platform::Window
{
  public:
    static constexpr int kTemplate = 184;
    static constexpr const char* kCaption = "Anbieter-Test Auswertung";
    static constexpr int kIdList = 1153;
    static constexpr int kIdHeading = 1154;
    static constexpr int kIdNotice = 1167;
    static constexpr int kIdHelp = 1148;
    static constexpr int kIcon = 197;
    static constexpr int kHelpTopic = 3100;
    static constexpr int kMinWidth = 407;
    static constexpr int kMinHeight = 350;
    static const char* const kHeading;
    static const char* const kNotice;
    static constexpr const char* kNoResults = "es liegen noch keine Informationen vor";

    CDlgProviderCheckResult(COnlineController* controller, const std::string& providerId,
                            const std::string& speed, COnlineTaskParent* parent);

    // The window hands in its view once it exists: size, columns, rows.
    void OnInitDialog(CProviderCheckResultView* view);
    // The window's new size: too small is enlarged, else the columns follow.
    void OnSize(int width, int height);
    void OnOK();
    void OnHelp();

    // The measurements while they are loaded (until the list is filled).
    const CProviderCheckData::List& GetResults() const { return m_results; }
    const std::string& GetCurrentId() const { return m_strCurrentId; }

    // The rows for the results, the known providers only. An empty
    // currentId becomes the first row's provider; currentRow is the row of
    // currentId, -1 when it is not shown.
    static std::vector<CProviderCheckResultView::Texts>
    MakeRows(const CProviderCheckData::List& results, const CTarifModel& model,
             std::string& currentId, int& currentRow);
    static CProviderCheckResultView::Widths ColumnWidths(int width);
    // Fastest first, by the speed as a number.
    static void SortBySpeed(CProviderCheckData::List& results);

  private:
    void Record(const std::string& providerId, const std::string& speed);
    std::string FilePath() const;

    COnlineController* m_pController;
    COnlineTaskParent* m_pParent;
    CSettings* m_pSettings = nullptr;
    CTarifModel* m_pTarifModel = nullptr;
    CProviderCheckResultView* m_pView = nullptr;
    std::string m_strCurrentId;
    CProviderCheckData::List m_results;
    double m_now;
};
