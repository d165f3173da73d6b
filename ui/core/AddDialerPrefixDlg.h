/*
 * Fits the two-text dialog to a dialer prefix and its description: the description is the first
 * text, the prefix the second.
 */
#pragma once
#include "ui/core/TwoTextDlg.h"

// "Dialervorwahl hinzufügen": a suspicious dialer prefix (the upper edit)
// and its description.
class CAddDialerPrefixDlg : public CTwoTextDlg
{
  public:
    static constexpr int IDD = 5533;
    // Windows-1252 for "ü"; the escape ends at the "g", which is no hex digit.
    static constexpr const char* kCaption = "Dialervorwahl hinzuf\xFCgen";
    static constexpr int kDescriptionEdit = kFirstEdit;
    static constexpr int kPrefixEdit = kSecondEdit;

    CAddDialerPrefixDlg(std::string description, std::string prefix)
        : CTwoTextDlg(std::move(description), std::move(prefix), kPrefixEdit)
    {
    }

    void GetValues(std::string& description, std::string& prefix) const
    {
        description = m_strFirst;
        prefix = m_strSecond;
    }
};
