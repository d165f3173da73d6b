/*
 * Moves a name and a number into one list item.
 */
#include "settings/RasEntryItem.h"

CRasEntryItem::CRasEntryItem(std::string name, std::string number)
    : m_strName(std::move(name)), m_strNumber(std::move(number))
{
}

CRasEntryItem::~CRasEntryItem() = default;
