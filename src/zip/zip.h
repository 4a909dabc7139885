// The ZIP writer: creates and updates ZIP archives. Depends on zlib and the
// platform seam only, so it can be tested, benchmarked and reused alone.
#pragma once
