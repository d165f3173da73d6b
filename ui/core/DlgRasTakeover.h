#pragma once
#include "platform/loop/DialogView.h"
#include "ui/core/DialogHelp.h"
#include "ui/core/TakeoverEntry.h"

#include <string>
#include <vector>

class CActiveProvider;
class CDlgRasAssign;
class CTarifProvider;

// The dialog "Übernahme bestehender DFÜ-Verbindungen": phonebook entries
// made outside the program are handed to a provider of the tariff data,
// which is then dialled through that entry; the entry becomes known to the
// phonebook watch and allowed for the connection watch. Opened from the
// setup wizard it first assigns every entry whose number is the dial-in
// number of exactly one provider.
class CDlgRasTakeover : public platform::DialogHandler
{
  public:
    static constexpr int IDD = 5532;
    static constexpr const char* kCaption = "KORVX Dalvano - \xDC"
                                            "bernahme bestehender DF\xDC-Verbindungen";
    enum ControlId
    {
        kUnassigned = 1105,
        kAssign = 1096,
        kAssigned = 1102,
        kRelease = 1097,
        kHelp = 9
    };
    // the columns of the assigned list
    static constexpr int kColumnEntry = 0;
    static constexpr int kColumnProvider = 1;
    static constexpr int kColumnNumber = 2;
    static constexpr int kColumnId = 3;
    static constexpr int kHelpTopic = 3600;

    // The windows this dialog opens over itself; its window implements them.
    class Windows : public CHelpTextWindow
    {
      public:
        // The assign dialog, modally; its result code.
        virtual int RunRasAssign(CDlgRasAssign& dialog) = 0;
    };

    // The connection controller all operations use (borrowed; one for the
    // class, set before each run and kept afterwards).
    static void SetController(CActiveProvider* controller) { s_pController = controller; }
    static CActiveProvider* GetController() { return s_pController; }
    // 1 (the default): assign at start; the options page sets 0.
    void SetAutoAssign(bool autoAssign) { m_bAutoAssign = autoAssign; }
    void SetWindows(Windows* windows) { m_pWindows = windows; }

    void OnInitDialog(platform::DialogView* view);
    bool OnControl(const platform::ControlEvent& event) override;
    void OnAssign();
    void OnRelease();
    void OnOK();
    void OnHelp();

    // The one provider without free minutes whose dial-in number is the
    // number (both without blanks around them); null for none or several.
    static CTarifProvider* FindProviderForNumber(const std::string& number);

    const std::vector<CTakeoverEntry>& GetEntries() const { return m_arrEntries; }

  private:
    void CollectEntries();
    void FillUnassignedList();
    void FillAssignedList();
    // The registration's dialogs for the provider just assigned; false when
    // the user cancelled one of them.
    bool CompleteRegistration(CTarifProvider& provider);

    static CActiveProvider* s_pController;
    platform::DialogView* m_pView = nullptr;
    Windows* m_pWindows = nullptr;
    std::vector<CTakeoverEntry> m_arrEntries;
    bool m_bAutoAssign = true;
};
