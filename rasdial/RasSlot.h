#pragma once

// The address of a function-table slot, as CUT_RAS::InitCheck takes it.
#define RAS_SLOT(member) reinterpret_cast<void* const*>(&(member))
