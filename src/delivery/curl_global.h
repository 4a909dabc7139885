// libcurl's process-wide set-up, done once before the first handle.
#pragma once

namespace zem {
void EnsureCurlGlobal();
}  // namespace zem
