#include "platform/wx/WxToolkit.h"

#include "platform/wx/ToolkitAssertions.h"

#include <wx/app.h>
#include <wx/image.h>

namespace platform
{
WxToolkit::WxToolkit(int& argc, char** argv)
{
    // from the start: the toolkit's own box for an assertion would be the
    // first window the user sees, in English
    LogToolkitAssertions();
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
