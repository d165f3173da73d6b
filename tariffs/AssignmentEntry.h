#pragma once
#include <string>

// One provider assignment: which phonebook entry dials the provider, and
// since when the user is registered (the day, at 00:00).
class CAssignmentEntry
{
  public:
    CAssignmentEntry() = default;
    CAssignmentEntry(std::string providerId, std::string entryName, double registration)
        : m_strProviderId(std::move(providerId)), m_strEntryName(std::move(entryName)),
          m_dateRegistration(registration)
    {
    }

    // The record value: the entry name, "|" and the date as "d/m/yyyy 0:0:0".
    std::string FormatValue() const;
    // Splits a record value; false when it has no "|" or no valid date.
    static bool ParseValue(const std::string& value, std::string& entryName, double& date);

    std::string m_strProviderId;
    std::string m_strEntryName;
    double m_dateRegistration = 0.0;
};
