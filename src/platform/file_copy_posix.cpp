// Copying a byte range between two open files inside the kernel.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/file_stream.h"

namespace zem::platform {

namespace {

// The kernel cannot copy between these two files (another file system, a
// kernel without the call, a file system that does not take part): the
// bytes then go through user space.
bool KernelCannotCopy(int err) {
  return err == EXDEV || err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == ENOTSUP ||
         err == EBADF || err == EPERM || err == ETXTBSY;
}

}  // namespace

Status TWriteFile::CopyRangeFrom(const TReadFile& from, int64_t from_offset, int64_t offset, uint64_t n) {
  loff_t in = from_offset;
  loff_t out = offset;
  bool kernel = true;
  std::vector<char> buf;
  while (n > 0) {
    if (kernel) {
      const size_t want = static_cast<size_t>(std::min<uint64_t>(n, uint64_t{1} << 30));
      const ssize_t r = ::copy_file_range(from.fd_, &in, fd_, &out, want, 0);
      if (r > 0) {
        n -= static_cast<uint64_t>(r);
        continue;
      }
      if (r == 0) return Status::Error(EIO, "copy " + from.path() + ": ends before the range to copy");
      if (errno == EINTR) continue;
      if (!KernelCannotCopy(errno)) return Status::FromErrno("copy " + from.path() + " -> " + path_, errno);
      kernel = false;
      buf.resize(1 << 20);
    }
    const size_t want = static_cast<size_t>(std::min<uint64_t>(n, buf.size()));
    size_t got = 0;
    Status st = from.ReadAt(in, buf.data(), want, &got);
    if (!st.ok()) return st;
    if (got == 0) return Status::Error(EIO, "copy " + from.path() + ": ends before the range to copy");
    st = WriteAt(out, buf.data(), got);
    if (!st.ok()) return st;
    in += static_cast<loff_t>(got);
    out += static_cast<loff_t>(got);
    n -= got;
  }
  return Status::Ok();
}

}  // namespace zem::platform
