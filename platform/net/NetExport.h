#pragma once
#include "platform/base/BaseExport.h"

// What the network library offers its callers; everything else stays inside.
#define PLATFORM_NET_API DALVANO_VISIBLE
