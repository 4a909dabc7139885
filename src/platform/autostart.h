// The desktop start-up entry: the XDG autostart file
// $XDG_CONFIG_HOME/autostart/Zembrel.desktop (default ~/.config/autostart),
// present exactly while the program should start with the session.
#pragma once

#include <string>

#include "platform/platform.h"

namespace zem::platform {

std::string AutostartFilePath();
// Writes the entry (starting `executable`) when on, removes it otherwise.
Status SetAutostartEntry(bool on, const std::string& executable);

}  // namespace zem::platform
