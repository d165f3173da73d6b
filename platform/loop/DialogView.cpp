#include "platform/loop/DialogView.h"

#include "platform/base/Collation.h"

namespace platform
{
// out of line, so the type information lives in this library alone
DialogHandler::~DialogHandler() = default;
DialogView::~DialogView() = default;

bool ListTextBefore(const std::string& a, const std::string& b)
{
    return CompareTexts(a, b) < 0;
}
} // namespace platform
