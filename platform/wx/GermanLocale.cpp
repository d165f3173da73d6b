#include "platform/wx/GermanLocale.h"

#include <wx/intl.h>

#include <clocale>
#include <cstdlib>

namespace platform
{
GermanLocale::GermanLocale()
{
    // asked first: a locale that cannot be set would be reported in a box
    if (wxLocale::IsAvailable(wxLANGUAGE_GERMAN))
    {
        auto locale = std::make_unique<wxLocale>();
        // false also when only the toolkit's German texts are missing: the
        // locale itself is set then, and stays
        locale->Init(wxLANGUAGE_GERMAN, wxLOCALE_LOAD_DEFAULT);
        if (locale->IsOk())
        {
            m_locale = std::move(locale);
            // the environment's list of languages would win over the
            // locale in the desktop's own dialogs
            ::unsetenv("LANGUAGE");
        }
    }
    std::setlocale(LC_NUMERIC, "C");
}

GermanLocale::~GermanLocale() = default;
} // namespace platform
