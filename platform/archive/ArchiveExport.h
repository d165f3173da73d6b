#pragma once
#include "platform/base/BaseExport.h"

// What the archive library offers its callers; everything else stays inside.
#define PLATFORM_ARCHIVE_API DALVANO_VISIBLE
