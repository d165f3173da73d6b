#pragma once
#include "platform/loop/DialogView.h"
#include "tariffs/TarifFilter.h"

#include <string>

class CSettings;
class CTarifModel;

// The dialog "Anbieterauswahl": the six filter flags and the providers
// moved one by one between shown and hidden. Every change is stored at once,
// so the lists show its effect; "Abbrechen" stores back what the dialog
// started with.
class CDlgProviderSelect : public platform::DialogHandler
{
  public:
    enum
    {
        IDD = 5522
    };
    enum ControlId
    {
        kTakt1 = 1018,
        kTakt60 = 1026,
        kWithRegistration = 1027,
        kWithoutRegistration = 1028,
        kNoDialInFee = 1029,
        kNoBaseFee = 1030,
        kShownList = 1033,
        kHiddenList = 1034,
        kHide = 1000,
        kShow = 1001,
        kReset = 1133,
        kHelp = 1002
    };
    static constexpr const char* kCaption = "Anbieterauswahl";
    static constexpr const char* kAllHidden = "Achtung, Sie haben alle Anbieter ausgeblendet";
    static constexpr int kHelpTopic = 3400;

    // Both borrowed for the dialog's life.
    CDlgProviderSelect(CSettings& settings, CTarifModel& model);

    // The window is up: the view of its controls.
    void OnInitDialog(platform::DialogView* view);
    bool OnControl(const platform::ControlEvent& event) override;

    void OnFlagClicked();
    void OnHide();
    void OnShow();
    void OnReset();
    // True when the dialog closes.
    bool OnOK();
    void OnCancel();
    void OnHelp();

    // Whether the id stands whole in a text of ids joined by "<".
    static bool ContainsId(const std::string& text, const std::string& id);
    // Takes the first whole occurrence of the id out of the text with one of
    // its separators; false when it is not there.
    static bool RemoveId(std::string& text, const std::string& id);
    // The id at the end of the text, after "<" unless the text is empty.
    static void AppendId(std::string& text, const std::string& id);

    const std::string& GetNotInFilter() const { return m_strNotInFilter; }
    const std::string& GetFilterProvider() const { return m_strFilterProvider; }

  private:
    void FillLists();
    void CheckBoxes();
    // Moves the provider selected in one list: out of `remove` when it is
    // there, else into `append`; both texts are stored.
    void Move(int list, std::string& remove, std::string& append);
    void StoreTexts();

    CSettings& m_settings;
    CTarifModel& m_model;
    platform::DialogView* m_pView = nullptr;
    CTarifFilter m_filter;
    CTarifFilter m_filterSaved;
    std::string m_strNotInFilter;
    std::string m_strNotInFilterSaved;
    std::string m_strFilterProvider;
    std::string m_strFilterProviderSaved;
};
