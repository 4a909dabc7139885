#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/acl.h"

namespace zem::platform {
namespace {

// The kernel keeps a POSIX ACL in these attributes in the same binary form
// libacl reads and writes, and validates it on every write, so copying the
// raw value copies the ACL exactly (ids are those of the caller's namespace).
constexpr const char* kAccessAcl = "system.posix_acl_access";
constexpr const char* kDefaultAcl = "system.posix_acl_default";

bool NoAclSupport(int err) { return err == ENODATA || err == ENOTSUP || err == EOPNOTSUPP; }

Status CopyAcl(const std::string& source, const std::string& destination, const char* name) {
  std::vector<char> value(1024);
  ssize_t n;
  for (;;) {
    n = getxattr(source.c_str(), name, value.data(), value.size());
    if (n >= 0 || errno != ERANGE) break;
    const ssize_t need = getxattr(source.c_str(), name, nullptr, 0);
    if (need < 0) break;
    value.resize(static_cast<size_t>(need) + 64);
  }
  if (n < 0) {
    if (!NoAclSupport(errno)) return Status::FromErrno(source + ": reading the ACL", errno);
    // No extended ACL on the source: drop one the destination may carry.
    if (removexattr(destination.c_str(), name) != 0 && !NoAclSupport(errno))
      return Status::FromErrno(destination + ": removing the ACL", errno);
    return Status::Ok();
  }
  if (setxattr(destination.c_str(), name, value.data(), static_cast<size_t>(n), 0) != 0)
    return Status::FromErrno(destination + ": writing the ACL", errno);
  return Status::Ok();
}

}  // namespace

Status CopyAccessRights(const std::string& source, const std::string& destination) {
  struct stat src, dst;
  if (stat(source.c_str(), &src) != 0) return Status::FromErrno(source, errno);
  if (stat(destination.c_str(), &dst) != 0) return Status::FromErrno(destination, errno);
  if (src.st_uid != dst.st_uid || src.st_gid != dst.st_gid) {
    // Only root may give a file away, and a user only to a group of his own.
    if (chown(destination.c_str(), src.st_uid, src.st_gid) != 0 && errno == EPERM)
      (void)chown(destination.c_str(), static_cast<uid_t>(-1), src.st_gid);
  }
  // After chown, which may have cleared set-id bits.
  if (chmod(destination.c_str(), src.st_mode & 07777) != 0) return Status::FromErrno(destination, errno);
  Status s = CopyAcl(source, destination, kAccessAcl);
  if (!s.ok()) return s;
  if (S_ISDIR(src.st_mode) && S_ISDIR(dst.st_mode)) return CopyAcl(source, destination, kDefaultAcl);
  return Status::Ok();
}

}  // namespace zem::platform
