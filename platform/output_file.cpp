/*
 * Carries out the disk steps of replacing a file: a hidden temporary with a random name is created
 * beside the target, written whole, given the target's permissions and renamed over it. A
 * temporary is remembered from its creation until it is placed or deleted, and destructors delete
 * those never placed. Backup gives an existing file a second name so that it can be renamed back.
 */
#include "platform/output_file.h"

#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

#include "platform/file_calls.h"
#include "platform/platform_failure.h"
#include "platform/program_arguments.h"
#include "platform/temporaries.h"

namespace sb {
namespace {

// Each attempt draws a fresh random name.
constexpr int kTemporaryNameAttempts = 16;

/// A name for a temporary beside `file`, following the program's pattern.
std::string temporary_name_beside(const std::filesystem::path& file) {
  static constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::string suffix;
  for (std::size_t i = 0; i < kTemporarySuffixLength; ++i) suffix += kLetters[random() % kLetters.size()];
  // The temporary sits in the target's own folder, so the rename that places it never crosses file
  // systems.
  const std::string name = "." + file.filename().string() + std::string(kTemporaryTag) + suffix;
  return (file.parent_path() / path_from_utf8(name)).string();
}

/// Writes all bytes, retrying short writes; false with errno set on failure.
bool write_every_byte(const WriteFunction& write, int fd, std::string_view bytes) {
  const char* p = bytes.data();
  unsigned long left = bytes.size();
  while (left > 0) {
    const long n = write(fd, p, left);
    if (n < 0) {
      // A signal came before any byte was written, so the same bytes are tried again.
      if (errno == EINTR) continue;
      return false;
    }
    // Zero bytes written with bytes still left would loop forever, so it is reported as EIO.
    if (n == 0) {
      errno = EIO;
      return false;
    }
    p += n;
    left -= static_cast<unsigned long>(n);
  }
  return true;
}

}  // namespace

int write_source_to(const WriteFunction& write, int fd, const ByteSource& source) {
  int error = 0;
  // After the first failure the remaining pieces are skipped while the source runs to its end, and
  // the first errno is the one returned.
  source([&](std::string_view piece) {
    if (error == 0 && !write_every_byte(write, fd, piece)) error = errno;
  });
  return error;
}

void fail_to_write(const std::filesystem::path& path, const std::string& reason) {
  throw PlatformFailure("cannot write '" + path.string() + "': " + reason);
}

PendingFile::PendingFile(OutputTarget target) : target_(std::move(target)) {
  CreatedFile created;
  for (int attempt = 0; attempt < kTemporaryNameAttempts && created.fd < 0; ++attempt) {
    temporary_ = temporary_name_beside(target_.file);
    created = create_new_file(temporary_);
    // Only a name already taken is worth another try; any other failure, such as no permission,
    // would recur under every name.
    if (created.fd < 0 && !created.name_taken) break;
  }
  if (created.fd < 0) throw PlatformFailure("cannot create '" + target_.named.string() + "': " + created.reason);
  fd_ = created.fd;
  remember_temporary(temporary_);
}

PendingFile::~PendingFile() {
  if (fd_ >= 0) close_file(fd_);
  if (placed_) return;
  delete_file(path_from_utf8(temporary_));
  forget_temporary(temporary_);
}

void PendingFile::write(const WriteFunction& write, const ByteSource& source) {
  int error = write_source_to(write, fd_, source);
  // Permissions are set only when every byte is written, and a failure to close is reported only
  // when the writing succeeded; clearing fd_ keeps the destructor from closing the file again.
  if (error == 0) keep_file_permissions(fd_, target_);
  const int closed = close_file(fd_);
  fd_ = -1;
  if (error == 0) error = closed;
  if (error != 0) fail_to_write(target_.named, std::strerror(error));
}

int PendingFile::put_in_place(const RenameFunction& rename) {
  // On failure placed_ stays false, so the destructor deletes the temporary.
  if (rename(temporary_.c_str(), target_.file.string().c_str()) != 0) return errno;
  placed_ = true;
  forget_temporary(temporary_);
  return 0;
}

Backup::Backup(const std::filesystem::path& file) : file_(file) {
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    std::string name = temporary_name_beside(file);
    const SecondName made = make_second_name(file, name);
    if (made == SecondName::kMade) {
      name_ = std::move(name);
      remember_temporary(name_);
      return;
    }
    if (made == SecondName::kNotPossible) return;  // no way back for this file
  }
}

Backup::~Backup() {
  // Clearing the name in restore() keeps this from deleting the file that was just restored.
  if (name_.empty()) return;
  delete_file(path_from_utf8(name_));
  forget_temporary(name_);
}

bool Backup::restore() {
  if (name_.empty() || system_rename(name_.c_str(), file_.string().c_str()) != 0) return false;
  forget_temporary(name_);
  name_.clear();
  return true;
}

void remove_stale_temporaries(const std::filesystem::path& folder) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    // A link, a folder or a device of that name is not one of ours.
    std::error_code kind;
    // is_regular_file follows links, so is_symlink is checked as well, which skips a link that
    // points at a regular file.
    if (!is_temporary_name(it->path().filename().string()) || !it->is_regular_file(kind) || it->is_symlink(kind)) {
      continue;
    }
    delete_file(it->path());
  }
}

}  // namespace sb
