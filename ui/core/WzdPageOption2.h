#pragma once
#include "ui/core/WzdPage.h"

#include <string>

class CActiveProvider;

// Step 2 of the setup wizard: the dial-up device of the product's entry and
// the dial string. Without a device the wizard goes no further.
class CWzdPageOption2 : public CWzdPage
{
  public:
    static constexpr int IDD = 5520;
    static constexpr int kDevice = 5536;
    static constexpr int kDialString = 1010;
    static constexpr size_t kMaxDialString = 10;
    static constexpr const char* kCaption = "Korvex Dalvano Einstellungen - Modem und Amtsholung";

    void SetActiveProvider(CActiveProvider* controller) { m_pController = controller; }

    void OnInitPage() override;
    void OnSetActive() override;
    bool OnKillActive() override;
    int OnWizardNext() override;
    bool OnControl(const platform::ControlEvent& event) override;
    void OnSelChangeDevice();

    const std::string& GetDeviceName() const { return m_strDeviceName; }
    const std::string& GetDeviceType() const { return m_strDeviceType; }
    const std::string& GetDialString() const { return m_strDialString; }

  private:
    CActiveProvider* m_pController = nullptr;
    std::string m_strDeviceName;
    std::string m_strDeviceType;
    std::string m_strDialString;
};
