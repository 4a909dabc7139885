// How many processors the process may run on.
#pragma once

namespace zem::platform {

// The processors of the calling thread's affinity mask (what taskset, a
// container's cpuset or the service manager leave to the process); at
// least 1.
int UsableProcessorCount();

}  // namespace zem::platform
