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

// One side of a copy: reached by its name, or through an open descriptor
// (fd >= 0), which no rename of the name can swap for another file.
struct TSide {
  const std::string& name;
  int fd = -1;

  int Stat(struct stat* st) const { return fd >= 0 ? fstat(fd, st) : stat(name.c_str(), st); }
  int Chown(uid_t uid, gid_t gid) const { return fd >= 0 ? fchown(fd, uid, gid) : chown(name.c_str(), uid, gid); }
  int Chmod(mode_t mode) const { return fd >= 0 ? fchmod(fd, mode) : chmod(name.c_str(), mode); }
  ssize_t Get(const char* attr, void* value, size_t size) const {
    return fd >= 0 ? fgetxattr(fd, attr, value, size) : getxattr(name.c_str(), attr, value, size);
  }
  int Set(const char* attr, const void* value, size_t size) const {
    return fd >= 0 ? fsetxattr(fd, attr, value, size, 0) : setxattr(name.c_str(), attr, value, size, 0);
  }
  int Remove(const char* attr) const {
    return fd >= 0 ? fremovexattr(fd, attr) : removexattr(name.c_str(), attr);
  }
};

Status CopyAcl(const TSide& source, const TSide& destination, const char* name) {
  std::vector<char> value(1024);
  ssize_t n;
  for (;;) {
    n = source.Get(name, value.data(), value.size());
    if (n >= 0 || errno != ERANGE) break;
    const ssize_t need = source.Get(name, nullptr, 0);
    if (need < 0) break;
    value.resize(static_cast<size_t>(need) + 64);
  }
  if (n < 0) {
    if (!NoAclSupport(errno)) return Status::FromErrno(source.name + ": reading the ACL", errno);
    // No extended ACL on the source: drop one the destination may carry.
    if (destination.Remove(name) != 0 && !NoAclSupport(errno))
      return Status::FromErrno(destination.name + ": removing the ACL", errno);
    return Status::Ok();
  }
  if (destination.Set(name, value.data(), static_cast<size_t>(n)) != 0)
    return Status::FromErrno(destination.name + ": writing the ACL", errno);
  return Status::Ok();
}

Status CopyRights(const TSide& source, const TSide& destination) {
  struct stat src, dst;
  if (source.Stat(&src) != 0) return Status::FromErrno(source.name, errno);
  if (destination.Stat(&dst) != 0) return Status::FromErrno(destination.name, errno);
  if (src.st_uid != dst.st_uid || src.st_gid != dst.st_gid) {
    // Only root may give a file away, and a user only to a group of his own.
    if (destination.Chown(src.st_uid, src.st_gid) != 0 && errno == EPERM)
      (void)destination.Chown(static_cast<uid_t>(-1), src.st_gid);
  }
  // After chown, which may have cleared set-id bits.
  if (destination.Chmod(src.st_mode & 07777) != 0) return Status::FromErrno(destination.name, errno);
  Status s = CopyAcl(source, destination, kAccessAcl);
  if (!s.ok()) return s;
  if (S_ISDIR(src.st_mode) && S_ISDIR(dst.st_mode)) return CopyAcl(source, destination, kDefaultAcl);
  return Status::Ok();
}

}  // namespace

Status CopyAccessRights(const std::string& source, const std::string& destination) {
  return CopyRights(TSide{source}, TSide{destination});
}

Status CopyAccessRights(const TReadFile& source, const TWriteFile& destination) {
  return CopyRights(TSide{source.path(), source.fd_}, TSide{destination.path(), destination.fd_});
}

}  // namespace zem::platform
