#pragma once
// The output folder of a run over many scenarios, shared by its threads.

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/folder.h"

namespace sb {

/// Hands every write to `inner` one at a time: the threads of a run share it.
/// The run holds the folder's lock throughout, so what it wrote stays as written.
class SharedOutputFolder : public Folder {
 public:
  explicit SharedOutputFolder(Folder& inner) : inner_(inner) {}
  bool exists(const std::string& name) const override {
    const std::lock_guard<std::mutex> turn(mutex_);
    return inner_.exists(name);
  }
  std::optional<std::string> read(const std::string& name) const override {
    const std::lock_guard<std::mutex> turn(mutex_);
    return inner_.read(name);
  }
  void remove(const std::string& name) override {
    const std::lock_guard<std::mutex> turn(mutex_);
    inner_.remove(name);
  }
  void replace(const std::string& name, std::string_view bytes) override {
    const std::lock_guard<std::mutex> turn(mutex_);
    inner_.replace(name, bytes);
  }
  void replace_from(const std::string& name, const ByteSource& source) override {
    const std::lock_guard<std::mutex> turn(mutex_);
    inner_.replace_from(name, source);
  }
  /// The trains of one line share its line image: a set whose file holds the
  /// bytes this run already put there leaves that file as it is. The files
  /// are encoded before the turn, so that only the writing waits for it.
  void replace_all(const std::vector<FileWrite>& files) override;

 private:
  /// A file this run wrote, and when it was last written or found unchanged.
  struct Written {
    std::string name;
    std::string bytes;
    std::size_t turn;
  };
  /// Files remembered at most: a line image stays among them while its
  /// trains are compiled, each train's own files pass through.
  static constexpr std::size_t kRemembered = 4;

  bool holds_already(const std::string& name, const std::string& bytes) const;
  void remember(const std::string& name, std::string bytes);

  Folder& inner_;
  mutable std::mutex mutex_;
  std::vector<Written> written_;  ///< guarded by mutex_
  std::size_t turns_ = 0;
};

}  // namespace sb
