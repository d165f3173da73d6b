#include "platform/wx/tests/support/WindowTest.h"

#include "platform/loop/MessageLoop.h"

#include <wx/toplevel.h>

namespace platform::test
{
void CloseTopLevelWindows()
{
    while (!wxTopLevelWindows.empty())
        delete wxTopLevelWindows.GetFirst()->GetData();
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
