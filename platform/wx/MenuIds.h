#pragma once

namespace platform
{
// The toolkit numbers menu items below 0x7FFF, the program's menu commands
// go up to 40006 (dialog controls stay below 0x4000): a command from 0x8000
// on is shifted down into 0x4000..0x7FFE for its menu item, and back when
// the item is picked.
constexpr int kMenuShift = 0x4000;

constexpr int ToMenuItemId(int command)
{
    return command >= 0x8000 ? command - kMenuShift : command;
}

constexpr int FromMenuItemId(int item)
{
    return item >= kMenuShift ? item + kMenuShift : item;
}

static_assert(FromMenuItemId(ToMenuItemId(40006)) == 40006 && ToMenuItemId(40006) < 0x7FFF);
static_assert(FromMenuItemId(ToMenuItemId(16)) == 16);
} // namespace platform
