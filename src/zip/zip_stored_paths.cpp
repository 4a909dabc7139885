/*
 * Turns a source file's path into the folder part its archive entry gets, and into the key by
 * which that entry is found again. The setters keep the path settings consistent with each other,
 * GetStoredPath reads them, and TArhVCLZip puts its own step on top that cuts a source folder out
 * of the path. TStoredKeys asks for the stored part again only when the folder changes. It does
 * not notice a changed setting, so the settings must stay as they are while one is in use.
 */
#include "zip/zip_stored_paths.h"

#include "zip/zip_run.h"
#include "zip/zip_text.h"

namespace zem::zip {

void TVCLZip::SetStorePaths(bool v) {
  store_paths_ = v;
  if (!v) {
    store_volumes_ = false;
    relative_paths_ = false;
  }
}

void TVCLZip::SetStoreVolumes(bool v) {
  store_volumes_ = v;
  // A volume or a relative path is a form of stored path, so switching either on switches paths on
  // too, and SetStorePaths(false) clears both.
  if (v) store_paths_ = true;
}

void TVCLZip::SetRelativePaths(bool v) {
  relative_paths_ = v;
  if (v) {
    store_paths_ = true;
    Recurse = true;
  }
}

std::string TVCLZip::GetStoredPath(const std::string& file) const {
  if (!store_paths_) return std::string();
  std::string folder = FolderPart(file);
  if (relative_paths_) {
    std::string root = RootDir;
    if (!root.empty() && root.back() != '/') root += '/';
    // root ends in "/" here, so "/data" does not match "/database/". With root "/data/" the folder
    // "/data/x/" becomes "x/"; a folder outside the root stays whole.
    if (!root.empty() && folder.size() >= root.size() && LowerName(folder.substr(0, root.size())) == LowerName(root))
      folder.erase(0, root.size());
  } else if (!store_volumes_ && !folder.empty() && folder[0] == '/') {
    folder.erase(0, 1);
  }
  return folder;
}

std::string RelativeToSourceFolder(const std::string& folder, const std::vector<std::string>& source_folders,
                                   bool exact_search) {
  const std::string lower = LowerName(folder);
  for (const std::string& sf : source_folders) {
    // An empty name is found at every position without moving pos, so the loop below would never
    // end.
    if (sf.empty()) continue;
    const std::string lsf = LowerName(sf);
    bool found = exact_search ? folder.find(sf) != std::string::npos : lower.find(lsf) != std::string::npos;
    if (!found) continue;
    // Lower-casing keeps byte lengths, so positions in lower fit folder.
    std::string out;
    size_t pos = 0;
    for (;;) {
      size_t at = lower.find(lsf, pos);
      if (at == std::string::npos) break;
      out.append(folder, pos, at - pos);
      pos = at + lsf.size();
    }
    out.append(folder, pos, std::string::npos);
    // The first source folder that occurs in the path decides; later ones are not tried.
    return out;
  }
  return folder;
}

std::string TArhVCLZip::GetStoredPath(const std::string& file) const {
  std::string base = TVCLZip::GetStoredPath(file);
  if (StoreFullPathOnCopy || !StorePaths()) return base;
  return RelativeToSourceFolder(FolderPart(file), SourceFolders, false);
}

const std::string& TStoredKeys::StoredFolder(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t folder_len = slash == std::string::npos ? 0 : slash + 1;
  // folder_known_ tells "nothing cached yet" from a path without a folder, for which folder_ is
  // empty as well.
  if (!folder_known_ || folder_.compare(0, std::string::npos, path, 0, folder_len) != 0) {
    folder_.assign(path, 0, folder_len);
    stored_ = zip_.GetStoredPath(path);
    folder_known_ = true;
  }
  return stored_;
}

std::string TStoredKeys::KeyOfPath(const std::string& path) {
  std::string key;
  KeyOfPath(path, &key);
  return key;
}

void TStoredKeys::KeyOfPath(const std::string& path, std::string* key) {
  const size_t slash = path.rfind('/');
  const std::string& folder = StoredFolder(path);
  // Every name is stored so that it reads back as it is (CP866 where it
  // survives the code page, UTF-8 otherwise), so it is compared as it is:
  // letter for letter, without a leading "/".
  size_t skip = 0;
  while (skip < folder.size() && folder[skip] == '/') ++skip;
  key->assign(folder, skip, std::string::npos);
  const size_t name_at = slash == std::string::npos ? 0 : slash + 1;
  // Without a stored folder the key is the bare file name.
  if (key->empty()) {
    skip = name_at;
    while (skip < path.size() && path[skip] == '/') ++skip;
    key->append(path, skip, std::string::npos);
  } else {
    key->append(path, name_at, std::string::npos);
  }
}

}  // namespace zem::zip
