// What both sides of the file watcher share: polling compares each file's
// stamp with the one taken before.

#include "platform/file_watcher.h"

namespace sb {

bool FileWatcher::stamps_changed() {
  bool changed = false;
  for (std::size_t i = 0; i < files_.size(); ++i) {
    const Stamp now = stamp_of(files_[i]);
    if (!(now == stamps_[i])) changed = true;
    stamps_[i] = now;
  }
  return changed;
}

}  // namespace sb
