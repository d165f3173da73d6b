#pragma once
#include <memory>

class wxLocale;

namespace platform
{
// The language of a program's windows, whatever the environment says:
// German where the German locale is installed, so the toolkit's own dialogs
// and buttons speak German too and dates read day.month.year. Number texts
// stay in the C locale, as the files keep them. Made once the toolkit runs,
// kept while it runs.
class GermanLocale
{
  public:
    GermanLocale();
    ~GermanLocale();
    GermanLocale(const GermanLocale&) = delete;
    GermanLocale& operator=(const GermanLocale&) = delete;

    // Whether the German locale is in force (else the C locale is).
    bool IsGerman() const { return m_locale != nullptr; }

  private:
    std::unique_ptr<wxLocale> m_locale;
};
} // namespace platform
