#pragma once
#include "platform/base/BaseExport.h"

// What the loop library offers its callers; everything else stays inside.
#define PLATFORM_LOOP_API DALVANO_VISIBLE
