// A Qt application object and event processing for tests that drive the
// run engine and the dispatcher inside the test process.
#pragma once

#include <QCoreApplication>
#include <functional>

namespace zem::test {

// The process's QCoreApplication, created on first use.
QCoreApplication* App();
// Processes events until done() or the deadline; true when done.
bool Until(const std::function<bool()>& done, int timeout_ms = 15000);

}  // namespace zem::test
