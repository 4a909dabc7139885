// A stand-in for systemctl: no systemd runs here, and the real systemctl
// would enable units in the machine's /etc/systemd. The stand-in records
// each call's arguments, fails a verb on request and answers is-active as
// told. While it lives, the service settings point at it and at a unit
// folder of its own.
#pragma once

#include <string>
#include <vector>

#include "platform/service.h"
#include "support/temp_dir.h"

namespace zem::test {

class TServiceStandIn {
 public:
  TServiceStandIn();
  ~TServiceStandIn();  // restores the settings
  TServiceStandIn(const TServiceStandIn&) = delete;
  TServiceStandIn& operator=(const TServiceStandIn&) = delete;

  std::string UnitFolder() const { return dir_.File("units"); }
  std::string UnitPath() const { return dir_.File("units/Zembrel_Starter.service"); }
  // The argument lines of the calls so far, oldest first.
  std::vector<std::string> Calls() const;
  // verb (daemon-reload, enable, disable) fails from now on with message
  // on standard error.
  void Fail(const std::string& verb, const std::string& message) const;
  // Whether is-active answers "running".
  void SetActive(bool active) const;

 private:
  TTempDir dir_;
  platform::TServiceSettings saved_;
};

}  // namespace zem::test
