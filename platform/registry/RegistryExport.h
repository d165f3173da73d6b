#pragma once
#include "platform/base/BaseExport.h"

// What the registry library offers its callers; everything else stays inside.
#define PLATFORM_REGISTRY_API DALVANO_VISIBLE
