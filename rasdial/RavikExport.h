#pragma once

// What the library offers its callers; everything else stays inside.
#if defined(__GNUC__)
#define RAVIK_EXPORT __attribute__((visibility("default")))
#else
#define RAVIK_EXPORT
#endif
