// Listing the folders of a search ahead of the walk. A tree of many small
// folders costs mostly waits on the file system, one folder at a time; the
// writer's threads list the folders the walk will enter next while it
// works through the current one. The walk itself stays on its own thread
// and takes each listing as the system gave it, so what it finds, its
// order and the events it raises are those of a plain walk.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dir_list.h"
#include "platform/platform.h"
#include "zip/zip_reads.h"

namespace zem::zip {

// folder + "/" + name, without doubling a trailing slash.
inline std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  const bool slash = folder.back() == '/';
  std::string path;
  path.reserve(folder.size() + name.size() + (slash ? 0 : 1));
  path.append(folder);
  if (!slash) path.push_back('/');
  path.append(name);
  return path;
}

class TFolderLister {
 public:
  // Which entries of a listing are folders a recursive walk enters.
  using TEnter = std::function<bool(const platform::TDirEntry&)>;
  // threads: where the listings ahead run; with none or a single thread
  // every folder is listed when the walk asks for it.
  TFolderLister(TReadAhead* threads, TEnter enter);
  // Listings not yet started are dropped.
  ~TFolderLister();
  TFolderLister(const TFolderLister&) = delete;
  TFolderLister& operator=(const TFolderLister&) = delete;

  // The entries of folder, as platform::ListFolder gives them, and the
  // path of each (folder joined with its name), made on the thread that
  // listed it. With recurse the folders below that the walk will enter are
  // listed ahead.
  platform::Status List(const std::string& folder, bool recurse, std::vector<platform::TDirEntry>* entries,
                        std::vector<std::string>* paths);
  // Starts listing folder (and with recurse what is below) before the
  // walk gets there.
  void Prefetch(const std::string& folder, bool recurse);

 private:
  struct TShared;
  std::shared_ptr<TShared> shared_;  // also held by the listings in flight
};

}  // namespace zem::zip
