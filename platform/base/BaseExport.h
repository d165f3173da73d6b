#pragma once

// The platform's services are shared libraries built with hidden symbols:
// each marks what it offers its callers with a macro of its own, defined as
// DALVANO_VISIBLE, so one process has one copy of their state (the clock,
// the loop, the root folder) and nothing else of theirs shows.
// DALVANO_HIDDEN keeps the private parts of an exported class inside.
#if defined(__GNUC__)
#define DALVANO_VISIBLE __attribute__((visibility("default")))
#define DALVANO_HIDDEN __attribute__((visibility("hidden")))
#else
#define DALVANO_VISIBLE
#define DALVANO_HIDDEN
#endif

#define PLATFORM_BASE_API DALVANO_VISIBLE
