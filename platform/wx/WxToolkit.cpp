#include "platform/wx/WxToolkit.h"

#include <wx/app.h>
#include <wx/image.h>

namespace platform
{
WxToolkit::WxToolkit(int& argc, char** argv)
{
    wxApp::SetInstance(new wxApp);
    m_started = wxEntryStart(argc, argv);
    if (m_started)
        wxInitAllImageHandlers();
}

WxToolkit::~WxToolkit()
{
    if (m_started)
        wxEntryCleanup();
}
} // namespace platform
