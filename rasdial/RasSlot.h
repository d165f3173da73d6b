#pragma once

// The address of a function-table slot, as CUT_RAS::InitCheck takes it, and
// the same slot to be filled with a function found by name.
#define RAS_SLOT(member) static_cast<const void*>(&(member))
#define RAS_FN(member) static_cast<void*>(&(member))
