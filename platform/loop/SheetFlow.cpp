/*
 * Drives a set of borrowed pages through one showing of a sheet. A tab change or button asks the
 * active page's OnKillActive where that page must let go, then goes on through Activate, or
 * through End, which marks the sheet ended before it calls the frame. Once ended, moves and
 * buttons do nothing until Start begins a new showing.
 */
#include "platform/loop/SheetFlow.h"

#include "platform/loop/DialogView.h"

namespace platform
{
SheetPage::~SheetPage() = default;
SheetFrame::~SheetFrame() = default;

SheetFlow::SheetFlow(SheetFrame& frame, Kind kind) : m_frame(frame), m_kind(kind) {}

void SheetFlow::AddPage(SheetPage& page)
{
    page.m_sheet = this;
    m_pages.push_back(&page);
    // Keeps one mark for each page, so that both vectors share their indexes.
    m_initialised.push_back(false);
}

SheetPage* SheetFlow::Page(int index) const
{
    return index >= 0 && index < PageCount() ? m_pages[index] : nullptr;
}

bool SheetFlow::IsInitialised(int index) const
{
    return index >= 0 && index < PageCount() && m_initialised[index];
}

void SheetFlow::Start(int startPage)
{
    m_initialised.assign(m_pages.size(), false);
    m_ended = false;
    m_result = 0;
    m_active = -1;
    // Without pages the active index stays -1; cancel can still end the sheet then, while OK,
    // apply and the wizard buttons refuse.
    if (m_pages.empty())
        return;
    Activate(startPage >= 0 && startPage < PageCount() ? startPage : 0);
}

void SheetFlow::Activate(int index)
{
    if (!m_initialised[index])
    {
        m_initialised[index] = true;
        m_pages[index]->OnInitPage();
    }
    m_active = index;
    if (m_kind == Kind::Wizard)
    {
        const bool last = index + 1 == PageCount();
        // The default goes out before OnSetActive, so the page can replace it there. With three
        // pages the masks are 2, then 3, then 5.
        SetWizardButtons((index > 0 ? kWizardBack : 0u) | (last ? kWizardFinish : kWizardNext));
    }
    m_pages[index]->OnSetActive();
    m_frame.ShowPage(index);
}

bool SheetFlow::SetActivePage(int index)
{
    if (m_ended || m_active < 0 || index < 0 || index >= PageCount())
        return false;
    if (index == m_active)
        return true;
    if (!m_pages[m_active]->OnKillActive())
        return false;
    Activate(index);
    return true;
}

bool SheetFlow::ApplyAll()
{
    if (!m_pages[m_active]->OnKillActive())
        return false;
    // Pages never opened are skipped. Pages before a refusing one have already applied and are not
    // undone; the refusing page is brought up without a second OnKillActive, as the active page
    // has agreed above.
    for (int i = 0; i < PageCount(); ++i)
        if (m_initialised[i] && !m_pages[i]->OnApply())
        {
            if (i != m_active)
                Activate(i);
            return false;
        }
    return true;
}

void SheetFlow::End(int result)
{
    m_ended = true;
    m_result = result;
    m_frame.EndSheet(result);
}

bool SheetFlow::PressOk()
{
    if (m_ended || m_active < 0 || !ApplyAll())
        return false;
    End(kIdOk);
    return true;
}

bool SheetFlow::PressApply()
{
    return !m_ended && m_active >= 0 && ApplyAll();
}

bool SheetFlow::PressCancel()
{
    if (m_ended)
        return false;
    for (int i = 0; i < PageCount(); ++i)
        if (m_initialised[i])
            m_pages[i]->OnReset();
    End(kIdCancel);
    return true;
}

bool SheetFlow::Step(int target, int direction)
{
    if (target == SheetPage::kStay)
        return false;
    if (target == SheetPage::kNeighbour)
        target = m_active + direction;
    // The range is tested first, so a step back from page 0, which gives -1, is refused without
    // asking the page to let go.
    if (target < 0 || target >= PageCount() || !m_pages[m_active]->OnKillActive())
        return false;
    Activate(target);
    return true;
}

bool SheetFlow::PressNext()
{
    // Next counts as absent when finish is in the mask too, for example 2 | 4.
    const bool offered =
        (m_buttons & kWizardNext) && !(m_buttons & (kWizardFinish | kWizardDisabledFinish));
    if (m_ended || m_active < 0 || m_kind != Kind::Wizard || !offered)
        return false;
    return Step(m_pages[m_active]->OnWizardNext(), 1);
}

bool SheetFlow::PressBack()
{
    if (m_ended || m_active < 0 || m_kind != Kind::Wizard || !(m_buttons & kWizardBack))
        return false;
    return Step(m_pages[m_active]->OnWizardBack(), -1);
}

bool SheetFlow::PressFinish()
{
    if (m_ended || m_active < 0 || m_kind != Kind::Wizard || !(m_buttons & kWizardFinish))
        return false;
    SheetPage& page = *m_pages[m_active];
    if (!page.OnKillActive() || !page.OnWizardFinish())
        return false;
    End(kIdWizardFinish);
    return true;
}

void SheetFlow::PressHelp()
{
    if (m_help && !m_ended)
        m_help(m_active);
}

void SheetFlow::SetWizardButtons(unsigned buttons)
{
    m_buttons = buttons;
    if (m_kind == Kind::Wizard)
        m_frame.ShowWizardButtons(buttons);
}
} // namespace platform
