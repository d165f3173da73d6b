#pragma once
#include "platform/loop/SheetFlow.h"
#include "platform/wx/WxDialogView.h"

#include <wx/dialog.h>

#include <memory>
#include <string>
#include <vector>

class wxBookCtrlBase;

namespace platform
{
// What a property sheet and a wizard share: pages, each a panel that its own
// layout fills, with a view whose events go to the page's handler, and the
// page flow (SheetFlow) that the sheet's buttons drive.
class SheetDialog : public wxDialog, public SheetFrame
{
  public:
    // A page with its tab title (a wizard shows it as the caption while the
    // page is active); answers the panel to build the page's layout in.
    wxWindow* AddPage(const std::string& title, SheetPage& page, DialogHandler* handler = nullptr);
    int PageCount() const { return static_cast<int>(m_pages.size()); }
    WxDialogView& PageView(int index) { return *m_pages.at(index).view; }
    wxWindow* PagePanel(int index) const { return m_pages.at(index).panel; }
    SheetFlow& Flow() { return m_flow; }
    // The sheet's own buttons by their numbers (kIdOk, kIdHelp ...), for
    // their texts.
    DialogView& ButtonsView() { return m_buttons; }

    // Fits the sheet to its pages, starts the flow on the page and shows the
    // sheet modally; answers the code it ended with.
    int Run(int startPage = 0);

    void ShowPage(int index) override;
    void EndSheet(int result) override;

  protected:
    // The derived sheet makes the book the pages go into and its buttons.
    SheetDialog(wxWindow* parent, const std::string& caption, SheetFlow::Kind kind);
    ~SheetDialog() override;

    void SetBook(wxBookCtrlBase* book) { m_book = book; }
    wxBookCtrlBase* Book() const { return m_book; }
    // A button of the sheet presses the flow's.
    void BindButton(int id, void (SheetDialog::*press)());

    void PressOk() { m_flow.PressOk(); }
    void PressApply() { m_flow.PressApply(); }
    void PressCancel() { m_flow.PressCancel(); }
    void PressNext() { m_flow.PressNext(); }
    void PressBack() { m_flow.PressBack(); }
    void PressFinish() { m_flow.PressFinish(); }
    void PressHelp() { m_flow.PressHelp(); }

    const std::string& PageTitle(int index) const { return m_pages.at(index).title; }
    const std::string& Caption() const { return m_caption; }

  private:
    struct Slot
    {
        wxWindow* panel;
        std::unique_ptr<WxDialogView> view;
        std::string title;
    };

    void OnClose(wxCloseEvent& event);
    void OnCharHook(wxKeyEvent& event);

    std::string m_caption;
    wxBookCtrlBase* m_book = nullptr;
    SheetFlow m_flow;
    std::vector<Slot> m_pages;
    WxDialogView m_buttons;
};
} // namespace platform
