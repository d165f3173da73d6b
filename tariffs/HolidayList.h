#pragma once
#include <string>
#include <string_view>
#include <vector>

class CTarifSettings;

// The public holidays of "Feiertags.dat", each at 00:00, in file order.
class CHolidayList
{
  public:
    CHolidayList() = default;
    virtual ~CHolidayList() = default;

    // Reads "Feiertags.dat" in the installation folder.
    bool Load(CTarifSettings& settings);
    // Replaces the list by the dates of the file. False when the file cannot
    // be read or is not well-formed to its end; the dates read before the
    // error stay.
    bool LoadFile(const std::string& path);
    // The same over the text of a file.
    bool Parse(std::string_view text);

    // True when a stored date equals the value exactly, time of day included;
    // callers pass today at 00:00.
    bool IsHoliday(double date) const;

    size_t GetCount() const { return m_dates.size(); }
    double GetAt(size_t index) const { return m_dates[index]; }

  private:
    static void OnStartElement(void* userData, const char* name, const char** attributes);

    std::vector<double> m_dates;
};
