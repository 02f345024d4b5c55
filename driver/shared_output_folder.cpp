#include "driver/shared_output_folder.h"

#include <algorithm>
#include <utility>

namespace sb {
namespace {

/// True when the source yields exactly `bytes`, compared piece by piece.
bool yields(const ByteSource& source, const std::string& bytes) {
  bool same = true;
  std::size_t at = 0;
  source([&](std::string_view piece) {
    if (!same) return;
    same = piece.size() <= bytes.size() - at && bytes.compare(at, piece.size(), piece) == 0;
    at += piece.size();
  });
  return same && at == bytes.size();
}

/// The bytes a source yields, copied once into room measured first.
std::shared_ptr<const std::string> bytes_of(const ByteSource& source) {
  std::size_t size = 0;
  source([&size](std::string_view piece) { size += piece.size(); });
  auto bytes = std::make_shared<std::string>();
  bytes->reserve(size);
  source([&bytes](std::string_view piece) { bytes->append(piece); });
  return bytes;
}

}  // namespace

/// Takes the names of a write once no other thread holds any of them, and
/// gives them back however the write ends.
class SharedOutputFolder::Claim {
 public:
  Claim(const SharedOutputFolder& folder, std::vector<std::string> names) : folder_(folder), names_(std::move(names)) {
    std::unique_lock<std::mutex> lock(folder_.mutex_);
    folder_.released_.wait(lock, [this] {
      return std::none_of(names_.begin(), names_.end(),
                          [this](const std::string& n) { return folder_.claimed_.count(n) != 0; });
    });
    folder_.claimed_.insert(names_.begin(), names_.end());
  }
  ~Claim() {
    {
      const std::lock_guard<std::mutex> lock(folder_.mutex_);
      for (const std::string& n : names_) folder_.claimed_.erase(n);
    }
    folder_.released_.notify_all();
  }
  Claim(const Claim&) = delete;
  Claim& operator=(const Claim&) = delete;

 private:
  const SharedOutputFolder& folder_;
  std::vector<std::string> names_;
};

bool SharedOutputFolder::exists(const std::string& name) const {
  const Claim claim(*this, {name});
  return inner_.exists(name);
}

std::optional<std::string> SharedOutputFolder::read(const std::string& name) const {
  const Claim claim(*this, {name});
  return inner_.read(name);
}

void SharedOutputFolder::remove(const std::string& name) {
  const Claim claim(*this, {name});
  inner_.remove(name);
}

void SharedOutputFolder::replace(const std::string& name, std::string_view bytes) {
  const Claim claim(*this, {name});
  inner_.replace(name, bytes);
}

void SharedOutputFolder::replace_from(const std::string& name, const ByteSource& source) {
  const Claim claim(*this, {name});
  inner_.replace_from(name, source);
}

void SharedOutputFolder::replace_all(const std::vector<FileWrite>& files) {
  // Compared before the turn, by each thread apart and without a copy: the
  // line image every train of a line yields again is found unchanged.
  std::vector<Bytes> before(files.size());
  std::vector<bool> same(files.size());
  std::vector<std::string> names;
  for (std::size_t i = 0; i < files.size(); ++i) {
    names.push_back(files[i].name);
    before[i] = remembered(files[i].name);
    same[i] = before[i] && yields(files[i].source, *before[i]);
  }
  const Claim claim(*this, names);
  // While the names are ours, no other thread changes what is remembered of them.
  std::vector<Bytes> bytes(files.size());
  std::vector<FileWrite> changed;
  for (std::size_t i = 0; i < files.size(); ++i) {
    bytes[i] = remembered(files[i].name);
    if (bytes[i] != before[i]) same[i] = bytes[i] && yields(files[i].source, *bytes[i]);  // written meanwhile
    // Still there: a file taken away meanwhile is written again.
    if (same[i] && inner_.exists(files[i].name)) continue;
    bytes[i] = bytes_of(files[i].source);
    changed.push_back({files[i].name, [&bytes, i](const ByteSink& sink) { sink(*bytes[i]); }});
  }
  if (!changed.empty()) inner_.replace_all(changed);
  for (std::size_t i = 0; i < files.size(); ++i) remember(files[i].name, std::move(bytes[i]));
}

SharedOutputFolder::Bytes SharedOutputFolder::remembered(const std::string& name) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  for (const Written& w : written_) {
    if (w.name == name) return w.bytes;
  }
  return nullptr;
}

void SharedOutputFolder::remember(const std::string& name, Bytes bytes) {
  const std::lock_guard<std::mutex> lock(mutex_);
  ++turns_;
  for (Written& w : written_) {
    if (w.name != name) continue;
    w.bytes = std::move(bytes);
    w.turn = turns_;
    return;
  }
  if (written_.size() < kRemembered) {
    written_.push_back({name, std::move(bytes), turns_});
    return;
  }
  Written& oldest = *std::min_element(written_.begin(), written_.end(),
                                      [](const Written& a, const Written& b) { return a.turn < b.turn; });
  oldest = {name, std::move(bytes), turns_};
}

}  // namespace sb
