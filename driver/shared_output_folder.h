#pragma once
// The output folder of a run over many scenarios, shared by its threads.

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/folder.h"

namespace sb {

/// Lets the threads of a run write into one folder. Sets of different files
/// are written side by side; a file one thread is writing is waited for by
/// any other that would write it or keep it as part of its set. `inner` must take writes of different
/// files from several threads at once, as a folder on disk does. The run holds
/// the folder's lock throughout, so what it wrote stays as written.
class SharedOutputFolder : public Folder {
 public:
  explicit SharedOutputFolder(Folder& inner) : inner_(inner) {}
  bool exists(const std::string& name) const override;
  std::optional<std::string> read(const std::string& name) const override;
  void remove(const std::string& name) override;
  void replace(const std::string& name, std::string_view bytes) override;
  void replace_from(const std::string& name, const ByteSource& source) override;
  /// The trains of one line share its line image: a set whose file holds the
  /// bytes this run already put there leaves that file as it is. Each thread
  /// compares its files apart and copies only those it writes.
  void replace_all(const std::vector<FileWrite>& files) override;

 private:
  using Bytes = std::shared_ptr<const std::string>;
  /// A file this run wrote, and when it was last written or found unchanged.
  struct Written {
    std::string name;
    Bytes bytes;
    std::size_t turn;
  };
  /// Files remembered at most: a line image stays among them while its
  /// trains are compiled, each train's own files pass through.
  static constexpr std::size_t kRemembered = 4;

  /// The names one thread has taken for writing or keeping, given back when it ends.
  class Claim;

  Bytes remembered(const std::string& name) const;
  void remember(const std::string& name, Bytes bytes);

  Folder& inner_;
  mutable std::mutex mutex_;
  mutable std::condition_variable released_;
  /// Names held now: by how many threads keeping them, or -1 while one writes it.
  mutable std::map<std::string, int> claimed_;  ///< guarded by mutex_
  std::vector<Written> written_;   ///< guarded by mutex_
  std::size_t turns_ = 0;          ///< guarded by mutex_
};

}  // namespace sb
