#pragma once

// What the library offers its callers; everything else stays inside, also
// the private parts of an exported class (RAVIK_HIDDEN).
#if defined(__GNUC__)
#define RAVIK_EXPORT __attribute__((visibility("default")))
#define RAVIK_HIDDEN __attribute__((visibility("hidden")))
#else
#define RAVIK_EXPORT
#define RAVIK_HIDDEN
#endif
