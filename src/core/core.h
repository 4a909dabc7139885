// The application core: start-up, single instance, options, the log and the
// small value types everything else uses (moments, bounded texts, INI files).
// Nothing here knows about widgets; the window layer sits on top.
#pragma once

#include "core/ini_file.h"
#include "core/moment.h"
#include "core/text.h"
