#pragma once
#include "platform/base/BaseExport.h"

// What the sys library offers its callers; everything else stays inside.
#define PLATFORM_SYS_API DALVANO_VISIBLE
