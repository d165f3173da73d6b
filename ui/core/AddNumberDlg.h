#pragma once
#include "ui/core/TwoTextDlg.h"

// "Rufnummern hinzufügen": the name of a person or service and a number
// that may connect.
class CAddNumberDlg : public CTwoTextDlg
{
  public:
    static constexpr int IDD = 206;
    static constexpr const char* kCaption = "Rufnummern hinzuf\xFCgen";
    static constexpr int kNameEdit = kFirstEdit;
    static constexpr int kNumberEdit = kSecondEdit;

    CAddNumberDlg(std::string name, std::string number)
        : CTwoTextDlg(std::move(name), std::move(number), kNameEdit)
    {
    }

    void GetValues(std::string& name, std::string& number) const
    {
        name = m_strFirst;
        number = m_strSecond;
    }
};
