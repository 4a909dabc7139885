/*
 * Turns failed reads and writes into the exceptions callers see, and raises the skip and
 * percentage events of a run. Bytes reported through ProgressBlocks pass to Progress in blocks,
 * with a chance to cancel after each.
 */
#include "zip/zip_run.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "zip/zip_stream.h"

namespace zem::zip {

using platform::Status;

namespace {

constexpr size_t kStoredBlock = 32768;
constexpr size_t kDeflateBlock = 65535;

}  // namespace

void ThrowWrite(const Status& st) {
  if (st.code() == ENOSPC || st.code() == EDQUOT || st.code() == EFBIG) throw ENotEnoughRoom();
  if (st.code() == kDeflateFailed) throw EZCompressionError();
  throw EWriteError(st.message());
}

void ThrowRead(const Status& st) { throw EReadError("Could not read source file: " + st.message()); }

void TZipRun::Skip(TSkipReason reason, const std::string& fname) const {
  bool retry = false;
  if (zip.OnSkippingFile) zip.OnSkippingFile(zip, reason, fname, -1, retry);
}

void TZipRun::Progress(uint64_t bytes) {
  done += bytes;
  if (!zip.OnTotalPercentDone) return;
  int percent = 0;
  if (total > 0) {
    double p = std::round(static_cast<double>(done) * 100.0 / static_cast<double>(total));
    // done can pass total, for instance when a file grew after the search: 150 of 120 bytes would
    // be 125 percent and is told as 100.
    percent = static_cast<int>(std::min(100.0, p));
  }
  zip.OnTotalPercentDone(zip, percent);
}

void TZipRun::ProgressBlocks(size_t bytes, bool stored) {
  const size_t block = stored ? kStoredBlock : kDeflateBlock;
  // 100000 deflated bytes are told as 65535 and then 34465; zero bytes raise no event.
  while (bytes > 0) {
    const size_t b = std::min(block, bytes);
    Progress(b);
    if (zip.DoProcessMessages) CheckCancel();
    bytes -= b;
  }
}

}  // namespace zem::zip
