#pragma once
#include "platform/base/BaseExport.h"

// What the shell library offers its callers; everything else stays inside.
#define PLATFORM_SHELL_API DALVANO_VISIBLE
