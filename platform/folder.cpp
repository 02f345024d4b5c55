#include "platform/folder.h"

#include <algorithm>
#include <cerrno>

#include "platform/folder_lock.h"
#include "platform/input_file.h"
#include "platform/output_file.h"
#include "platform/temporaries.h"

namespace sb {
namespace {

/// The files of a set are put in place together, which a FIFO or a device cannot be.
void require_replaceable(const OutputTarget& target) {
  if (target.kind != OutputTarget::Kind::kThrough) return;
  fail_to_write(target.named, "is not a regular file (" + std::string(kind_of_special_file(target.mode)) +
                                  "); the files of a set are replaced together, so each must be a regular file");
}

/// Renames every temporary over its target; should one fail, the files renamed
/// before it get their older versions back (or go, when they were new).
void put_all_in_place(std::vector<std::unique_ptr<PendingFile>>& pending, const RenameFunction& rename) {
  std::vector<std::unique_ptr<Backup>> backups;
  for (const auto& p : pending) {
    const bool existed = p->target().kind == OutputTarget::Kind::kRegular;
    backups.push_back(existed ? std::make_unique<Backup>(p->target().file) : nullptr);
  }
  const SignalsHeld held;
  for (std::size_t i = 0; i < pending.size(); ++i) {
    const int error = pending[i]->put_in_place(rename);
    if (error == 0) continue;
    for (std::size_t j = 0; j < i; ++j) {
      if (!backups[j]) delete_file(pending[j]->target().file);
      if (backups[j]) backups[j]->restore();
    }
    fail_to_write(pending[i]->target().named, failure_reason(error));
  }
}

}  // namespace

/// The folder's lock for the length of one write, unless the folder holds it already.
class DiskFolder::Turn {
 public:
  explicit Turn(DiskFolder& folder) : folder_(folder), mine_(!folder.lock_) { folder_.lock(); }
  ~Turn() {
    if (mine_) folder_.lock_.reset();
  }
  Turn(const Turn&) = delete;
  Turn& operator=(const Turn&) = delete;

 private:
  DiskFolder& folder_;
  bool mine_;
};

DiskFolder::DiskFolder(std::filesystem::path path, WriteFunction write, RenameFunction rename)
    : path_(std::move(path)),
      write_(write ? std::move(write) : WriteFunction(system_write)),
      rename_(rename ? std::move(rename) : RenameFunction(system_rename)) {}

DiskFolder::~DiskFolder() = default;
DiskFolder::DiskFolder(DiskFolder&&) noexcept = default;
DiskFolder& DiskFolder::operator=(DiskFolder&&) noexcept = default;

void DiskFolder::lock(const std::function<void()>& waiting) {
  if (lock_) return;
  lock_ = std::make_unique<FolderLock>(path_, waiting);
  // Under the lock no other run is writing here: what looks like one of our
  // temporaries is left over from a run that was killed.
  if (lock_->held()) remove_stale_temporaries(path_);
}

bool DiskFolder::exists(const std::string& name) const {
  return is_regular_file_at(path_of(name));
}

std::optional<std::string> DiskFolder::read(const std::string& name) const {
  if (!exists(name)) return std::nullopt;
  return read_regular_file(path_of(name));
}

void DiskFolder::remove(const std::string& name) {
  const auto file = path_of(name);
  if (const int error = delete_file(file); error != 0 && error != ENOENT) {
    throw PlatformFailure("cannot delete '" + file.string() + "': " + failure_reason(error));
  }
}

std::string bytes_of(const ByteSource& source) {
  std::size_t size = 0;
  source([&size](std::string_view piece) { size += piece.size(); });
  std::string bytes;
  bytes.reserve(size);
  source([&bytes](std::string_view piece) { bytes.append(piece); });
  return bytes;
}

void Folder::replace_from(const std::string& name, const ByteSource& source) { replace(name, bytes_of(source)); }

void Folder::replace_all(const std::vector<FileWrite>& files) {
  std::vector<std::string> all;
  for (const FileWrite& f : files) all.push_back(bytes_of(f.source));
  for (std::size_t i = 0; i < files.size(); ++i) replace(files[i].name, all[i]);
}

void DiskFolder::replace(const std::string& name, std::string_view bytes) {
  replace_from(name, [bytes](const ByteSink& sink) { sink(bytes); });
}

void DiskFolder::replace_from(const std::string& name, const ByteSource& source) {
  const Turn turn(*this);
  const OutputTarget target = examine_output(path_of(name));
  if (target.kind == OutputTarget::Kind::kThrough) return write_through(target, write_, source);
  // The temporary lives in the same folder as its target so that the rename is atomic.
  PendingFile pending(target);
  pending.write(write_, source);
  if (const int error = pending.put_in_place(rename_); error != 0) fail_to_write(target.named, failure_reason(error));
}

void DiskFolder::replace_all(const std::vector<FileWrite>& files) {
  const Turn turn(*this);
  std::vector<OutputTarget> targets;
  for (const FileWrite& f : files) {
    targets.push_back(examine_output(path_of(f.name)));
    require_replaceable(targets.back());
  }
  std::vector<std::unique_ptr<PendingFile>> pending;
  for (std::size_t i = 0; i < files.size(); ++i) {
    pending.push_back(std::make_unique<PendingFile>(targets[i]));
    pending.back()->write(write_, files[i].source);
  }
  put_all_in_place(pending, rename_);
}

bool MemoryFolder::exists(const std::string& name) const { return files_.count(name) != 0; }

std::optional<std::string> MemoryFolder::read(const std::string& name) const {
  auto it = files_.find(name);
  if (it == files_.end()) return std::nullopt;
  return it->second;
}

void MemoryFolder::remove(const std::string& name) { files_.erase(name); }

void MemoryFolder::replace(const std::string& name, std::string_view bytes) {
  files_[name] = std::string(bytes);
  write_order_.erase(std::remove(write_order_.begin(), write_order_.end(), name), write_order_.end());
  write_order_.push_back(name);
}

void MemoryFolder::replace_all(const std::vector<FileWrite>& files) {
  // All made before any is replaced, as on disk: a source that throws leaves the older set.
  std::vector<std::string> all;
  for (const FileWrite& f : files) all.push_back(bytes_of(f.source));
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& name = files[i].name;
    files_[name] = std::move(all[i]);
    write_order_.erase(std::remove(write_order_.begin(), write_order_.end(), name), write_order_.end());
    write_order_.push_back(name);
  }
}

}  // namespace sb
