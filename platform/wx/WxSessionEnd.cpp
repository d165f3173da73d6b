/*
 * Binds one handler to both session events of the application object and passes either on to
 * m_watch. Without an application object nothing is bound.
 */
#include "platform/wx/WxSessionEnd.h"

#include <wx/app.h>
#include <wx/event.h>

namespace platform
{
WxSessionEnd::WxSessionEnd(MessageLoop& loop, Window& target) : m_watch(loop, target)
{
    if (wxTheApp)
    {
        wxTheApp->Bind(wxEVT_QUERY_END_SESSION, &WxSessionEnd::OnSessionEnd, this);
        wxTheApp->Bind(wxEVT_END_SESSION, &WxSessionEnd::OnSessionEnd, this);
    }
}

// Unbinds with the same arguments as the constructor bound, since the bindings hold this object's
// address.
WxSessionEnd::~WxSessionEnd()
{
    if (wxTheApp)
    {
        wxTheApp->Unbind(wxEVT_QUERY_END_SESSION, &WxSessionEnd::OnSessionEnd, this);
        wxTheApp->Unbind(wxEVT_END_SESSION, &WxSessionEnd::OnSessionEnd, this);
    }
}

void WxSessionEnd::OnSessionEnd(wxCloseEvent&)
{
    // not skipped: the program ends by its own forced exit
    m_watch.Notify();
}
} // namespace platform
