#include "zip/zip_replace.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "zip/vcl_zip.h"
#include "zip/zip_folders.h"
#include "zip/zip_run.h"

namespace zem::zip {

using platform::Status;

namespace {

void RemoveStaleTemporaries(const std::string& zip_name, const std::string& temp_path) {
  std::vector<std::string> folders = {FolderOfPath(zip_name)};
  if (!temp_path.empty() && platform::IsDirectory(temp_path))
    folders.push_back(temp_path);
  else
    folders.push_back(platform::SystemTempFolder());
  for (const std::string& folder : folders) {
    std::vector<platform::TDirEntry> entries;
    if (!platform::ListFolder(folder, &entries).ok()) continue;
    for (const auto& e : entries) {
      if (e.is_dir || e.name.compare(0, 3, TVCLZip::kTempPrefix) != 0) continue;
      std::string path = JoinPath(folder, e.name);
      if (platform::TempFileIsAbandoned(path, TVCLZip::kTempPrefix)) (void)platform::RemoveFile(path);
    }
  }
}

}  // namespace

platform::TWriteFile CreateArchiveOutput(bool update, const std::string& zip_name,
                                         const std::string& temp_path) {
  platform::TWriteFile file;
  if (update) {
    RemoveStaleTemporaries(zip_name, temp_path);
    std::string folder =
        !temp_path.empty() && platform::IsDirectory(temp_path) ? temp_path : platform::SystemTempFolder();
    Status st = platform::CreateTempFile(folder, TVCLZip::kTempPrefix, ".tmp", &file);
    if (!st.ok()) throw EFCreateError("Cannot create file: " + st.message());
  } else {
    // Never over a file that appeared since the look above: another writer's.
    Status st = file.Create(zip_name, /*exclusive=*/true);
    // The status already names the path; the system's reason is what is new.
    if (!st.ok())
      throw EFCreateError("Cannot create file " + zip_name + ": " +
                          (st.code() > 0 ? std::string(std::strerror(st.code())) : st.message()));
  }
  return file;
}

void ReplaceOldArchive(TArchiveFile& out, platform::TReadFile& old, const platform::TDirEntry& old_stat,
                       const std::string& zip_name, bool* keep_output) {
  const std::string temp = out.path();
  // The new archive looks like the one it replaces.
  (void)out.file().SetModeAndOwner(old_stat.mode, old_stat.uid, old_stat.gid);
  Check(out.SyncAndClose());
  // From here on a failure leaves the complete new archive in the temporary
  // file; the old archive is still in place.
  *keep_output = true;
  old.Close();
  const std::string copy_error = std::string(kMsgError) + ": " + kMsgCouldNotCopy + temp + " -> " + zip_name;
  // rename(2) replaces the old archive in one step: there is never a moment
  // without an archive, and a crash leaves the old one or the new one.
  Status st = platform::RenamePath(temp, zip_name);
  if (!st.ok()) {
    if (st.code() != EXDEV) throw EZipCopyError(copy_error);
    // Another file system: copy next to the archive first, then rename.
    platform::TWriteFile near;
    if (!platform::CreateTempFile(FolderOfPath(zip_name), TVCLZip::kTempPrefix, ".tmp", &near).ok())
      throw EZipCopyError(copy_error);
    const std::string near_path = near.path();
    platform::TReadFile from;
    bool ok = from.Open(temp).ok();
    std::vector<uint8_t> buf(1 << 20);
    while (ok) {
      size_t got = 0;
      if (!from.Read(buf.data(), buf.size(), &got).ok()) ok = false;
      if (!ok || got == 0) break;
      if (!near.Write(buf.data(), got).ok()) ok = false;
    }
    if (ok) ok = near.SetModeAndOwner(old_stat.mode, old_stat.uid, old_stat.gid).ok();
    if (ok) ok = near.Sync().ok();
    if (!near.Close().ok()) ok = false;
    if (ok) ok = platform::RenamePath(near_path, zip_name).ok();
    if (!ok) {
      (void)platform::RemoveFile(near_path);
      throw EZipCopyError(copy_error);
    }
    (void)platform::RemoveFile(temp);
  }
  (void)platform::SyncFolder(FolderOfPath(zip_name));
}

}  // namespace zem::zip
