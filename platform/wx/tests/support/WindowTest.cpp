#include "platform/wx/tests/support/WindowTest.h"

#include "platform/loop/MessageLoop.h"
#include "platform/wx/tests/support/Screenshot.h"

#include <wx/app.h>
#include <wx/toplevel.h>

#include <chrono>

namespace platform::test
{
void CloseTopLevelWindows()
{
    while (!wxTopLevelWindows.empty())
        delete wxTopLevelWindows.GetFirst()->GetData();
}

bool RunUntil(const std::function<bool()>& done, unsigned ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        // closed windows go away when the toolkit is idle, as in its own loop
        if (wxTheApp)
            wxTheApp->ProcessIdle();
        ShowAndSettle(nullptr, 20);
    }
    return true;
}

void WindowTest::SetUp()
{
    m_loop = std::make_unique<WxMessageLoop>();
    platform::SetLoop(m_loop.get());
}

void WindowTest::TearDown()
{
    CloseTopLevelWindows();
    m_loop->PumpPending();
    platform::SetLoop(nullptr);
    m_loop.reset();
}
} // namespace platform::test
