/*
 * Shows a text whose formats come as separate ranges of positions. SetRichText cuts the text into
 * runs in which no format changes and writes each with one style, asking Inside about every
 * position. Create must have been called first, as the constructor makes no window. Link detection
 * is read while the text is set, so switching it later changes nothing until the next SetRichText.
 */
#include "ui/wx/RichEdit20Ctrl.h"

#include "platform/wx/WxText.h"
#include "ui/core/RichInfoMarkup.h"

#include <vector>

namespace
{
// A range includes its start but not its end: 3 to 5 covers 3 and 4. With overlapping ranges the
// first in the list wins, and `range` is written only on a hit.
bool Inside(const std::vector<CTextRange>& ranges, size_t at, const CTextRange** range = nullptr)
{
    for (const CTextRange& r : ranges)
        if (at >= r.start && at < r.end)
        {
            if (range)
                *range = &r;
            return true;
        }
    return false;
}
} // namespace

bool InitRichEdit20()
{
    return true;
}

bool CRichEdit20Ctrl::Create(long style, const wxRect& rect, wxWindow* parent, int id)
{
    return wxRichTextCtrl::Create(parent, id, wxEmptyString, rect.GetPosition(), rect.GetSize(),
                                  style | wxRE_MULTILINE);
}

void CRichEdit20Ctrl::SetRichText(const CRichInfoText& text)
{
    Freeze();
    Clear();
    const std::vector<CTextRange> none;
    const std::vector<CTextRange>& links = m_bAutoUrl ? text.links : none;
    size_t at = 0;
    while (at < text.text.size())
    {
        const bool bold = Inside(text.bold, at);
        const bool underlined = Inside(text.underlined, at);
        const CTextRange* link = nullptr;
        const bool isLink = Inside(links, at, &link);
        // the run goes on while every format stays the same
        size_t end = at + 1;
        // Bold from 0 to 4 in a text of 10 gives the runs 0 to 4 and 4 to 10. The last condition
        // parts two links that touch, which would otherwise merge under the first one's address.
        while (end < text.text.size() && Inside(text.bold, end) == bold &&
               Inside(text.underlined, end) == underlined && Inside(links, end) == isLink &&
               (!isLink || end < link->end))
            ++end;
        std::string run = text.text.substr(at, end - at);
        // Carriage returns go only now, because the ranges count positions in the text that still
        // has them.
        std::erase(run, '\r');
        wxRichTextAttr attr;
        attr.SetFontWeight(bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
        attr.SetFontUnderlined(underlined || isLink);
        if (isLink)
        {
            attr.SetTextColour(*wxBLUE);
            // The address is the whole link's text, not the run's, so a link that is partly bold
            // leads to the same address in each piece.
            attr.SetURL(platform::ToWx(text.text.substr(link->start, link->end - link->start)));
        }
        BeginStyle(attr);
        WriteText(platform::ToWx(run));
        EndStyle();
        at = end;
    }
    SetInsertionPoint(0);
    SelectNone();
    Thaw();
}
