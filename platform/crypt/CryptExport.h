#pragma once
#include "platform/base/BaseExport.h"

// What the crypt library offers its callers; everything else stays inside.
#define PLATFORM_CRYPT_API DALVANO_VISIBLE
