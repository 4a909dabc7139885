// The program's system service: a systemd unit Zembrel_Starter.service that
// starts the executable with the argument "service" at system start, as the
// user who installed it and on that user's program home folder. "Installed"
// means the unit file exists. The unit folder and the systemctl command are
// settings, so tests point them at a temporary folder and a stand-in: the
// real systemctl writes into /etc/systemd even where no systemd runs.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace zem::platform {

inline constexpr char kServiceName[] = "Zembrel_Starter";

struct TServiceSettings {
  std::string unit_folder = "/etc/systemd/system";
  // The command with any leading arguments (e.g. "--root=DIR"); the program
  // is looked up on PATH unless it holds a "/".
  std::vector<std::string> systemctl = {"systemctl"};
  // Longest wait for one systemctl call.
  int timeout_ms = 60000;
};

// A copy of the current settings; safe from any thread.
TServiceSettings ServiceSettings();
void SetServiceSettings(const TServiceSettings& settings);

// unit_folder + "/Zembrel_Starter.service".
std::string ServiceUnitPath();

// Whether the systemctl command can be found at all (no systemd tools: the
// service cannot be managed here).
bool ServiceManagerAvailable();

struct TServiceUnit {
  std::string executable;  // absolute path of the program
  std::string user;        // User=
  std::string home;        // ZEMBREL_HOME of the service
};

// The unit file's text, every value quoted and escaped as systemd reads it.
// Fails for a value systemd cannot hold (a line break; in the program's path
// a quote or a backslash, which systemd refuses in executable names).
Status ServiceUnitText(const TServiceUnit& unit, std::string* text);

// The name of the user this process runs as.
std::string CurrentUserName();

bool ServiceInstalled();

// Writes the unit (EEXIST when it is already there), runs daemon-reload and
// enables it. A failed enable removes the unit again. A failed daemon-reload
// alone is no failure (systemd reads the unit at the next start anyway; it
// fails where systemd does not run); its reason goes to *warning.
Status InstallService(const TServiceUnit& unit, std::string* warning);

// Disables the unit, removes its file and runs daemon-reload. ENOENT when it
// is not installed. Failures of disable and daemon-reload after the file is
// gone go to *warning.
Status RemoveService(std::string* warning);

// Whether systemd still runs the service (systemctl is-active): a removed
// unit that still runs stays loaded until it stops.
bool ServiceActive();

}  // namespace zem::platform
