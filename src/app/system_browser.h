// The system browser seam lives with the shared widgets (widgets/
// system_browser.h), where the tool tabs reach it too; this header keeps the
// shell's includes working.
#pragma once

#include "widgets/system_browser.h"
