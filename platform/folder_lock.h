#pragma once
// An advisory lock on an output folder, so that two runs writing into the
// same folder take turns instead of mixing their files.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace sb {

/// An exclusive flock(2) on the folder itself (no lock file is left behind),
/// held while the object lives. On Windows: LockFileEx on the hidden file
/// `.scenario_builder.lock` in the folder, which stays there. Other programs can take the same lock, for
/// example with flock(1) on the folder. Best effort: a folder that cannot be
/// opened, or whose file system has no such locks, is simply not locked.
class FolderLock {
 public:
  /// Waits until no other holder has the folder; `waiting` is called once,
  /// before the wait, when another holder has it now.
  explicit FolderLock(const std::filesystem::path& folder, const std::function<void()>& waiting = {});
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  /// False when the folder could not be locked (see above).
  bool held() const { return held_; }

  /// True when some holder has the folder at this moment.
  static bool busy(const std::filesystem::path& folder);

 private:
  int fd_ = -1;  ///< the folder's descriptor, or on Windows the lock file's handle
  void* handle_ = nullptr;
  bool held_ = false;
};

/// The file that holds the lock on Windows, which locks files, not folders.
inline constexpr std::string_view kLockFileName = ".scenario_builder.lock";

/// The line a run shows while another holds its folder:
/// "waiting for another run writing into 'FOLDER'".
std::string waiting_message(const std::filesystem::path& folder);

}  // namespace sb
