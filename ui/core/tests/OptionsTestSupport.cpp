/*
 * Runs the options sheet over headless views and records the windows its pages ask for, so that
 * tests can work both without a screen.
 */
#include "OptionsTestSupport.h"

#include "costs/DlgCustomBill.h"
#include "costs/DlgFreeMinutes.h"
#include "ui/core/DlgProviderSelect.h"
#include "ui/core/Psh_Sheet.h"

namespace ui_core_test
{
void RecordingDialogs::RunProviderSelect(CDlgProviderSelect& dialog)
{
    calls.push_back("RunProviderSelect");
    platform::HeadlessDialogView view(&dialog);
    // The dialog must be initialised on its view before the script works with it.
    dialog.OnInitDialog(&view);
    if (providerSelect)
        providerSelect(dialog, view);
}

void RecordingDialogs::RunCustomBill(CDlgCustomBill&)
{
    calls.push_back("RunCustomBill");
}

bool RecordingDialogs::RunFreeMinutes(CDlgFreeMinutes& dialog)
{
    calls.push_back("RunFreeMinutes " + dialog.GetProviderId() + " [" + dialog.GetActivationDate() +
                    "]");
    return false;
}

HeadlessSheet::HeadlessSheet(CPsh_Sheet& sheet, COptionsDialogs* dialogs)
    : m_sheet(sheet), m_flow(*this, platform::SheetFlow::Kind::Tabs)
{
    sheet.SetDialogs(dialogs);
    for (int i = 0; i < CPsh_Sheet::kPageCount; ++i)
    {
        // The views are owned here; the sheet gets plain pointers.
        m_views.push_back(std::make_unique<platform::HeadlessDialogView>(&sheet.Handler(i)));
        sheet.SetPageView(i, m_views.back().get());
        m_flow.AddPage(sheet.Page(i));
    }
    m_flow.SetHelpHandler(
        [this](int page)
        {
            m_help.push_back(page);
            m_sheet.OnHelp(page);
        });
    // Comes last, since the start page can be shown only once all pages and views are in place.
    m_flow.Start(sheet.OnInitDialog(&m_buttons));
}

HeadlessSheet::~HeadlessSheet()
{
    // The sheet can outlive this object, so its pointers to the views and the recorder are cleared
    // before they dangle.
    for (int i = 0; i < CPsh_Sheet::kPageCount; ++i)
        m_sheet.SetPageView(i, nullptr);
    m_sheet.SetDialogs(nullptr);
}
} // namespace ui_core_test
