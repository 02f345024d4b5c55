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

}  // namespace

/// Takes the names of a write: those it writes once no other thread holds
/// them, those it keeps as they are once no other thread is writing them.
/// Gives them back however the write ends.
class SharedOutputFolder::Claim {
 public:
  Claim(const SharedOutputFolder& folder, std::vector<std::string> written, std::vector<std::string> kept = {})
      : folder_(folder), written_(std::move(written)), kept_(std::move(kept)) {
    std::unique_lock<std::mutex> lock(folder_.mutex_);
    folder_.released_.wait(lock, [this] { return free(); });
    for (const std::string& n : written_) folder_.claimed_[n] = kBeingWritten;
    for (const std::string& n : kept_) ++folder_.claimed_[n];
  }
  ~Claim() {
    {
      const std::lock_guard<std::mutex> lock(folder_.mutex_);
      for (const std::string& n : written_) folder_.claimed_.erase(n);
      for (const std::string& n : kept_) {
        if (--folder_.claimed_[n] == 0) folder_.claimed_.erase(n);
      }
    }
    folder_.released_.notify_all();
  }
  Claim(const Claim&) = delete;
  Claim& operator=(const Claim&) = delete;

 private:
  static constexpr int kBeingWritten = -1;

  bool free() const {
    const auto& claimed = folder_.claimed_;
    return std::none_of(written_.begin(), written_.end(), [&](const std::string& n) { return claimed.count(n) != 0; }) &&
           std::none_of(kept_.begin(), kept_.end(), [&](const std::string& n) {
             const auto it = claimed.find(n);
             return it != claimed.end() && it->second == kBeingWritten;
           });
  }

  const SharedOutputFolder& folder_;
  std::vector<std::string> written_;
  std::vector<std::string> kept_;
};

bool SharedOutputFolder::exists(const std::string& name) const {
  const Claim claim(*this, {}, {name});
  return inner_.exists(name);
}

std::optional<std::string> SharedOutputFolder::read(const std::string& name) const {
  const Claim claim(*this, {}, {name});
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
  for (;;) {
    // Compared before the claim, by each thread apart and without a copy: the
    // line image every train of a line yields again is found unchanged, and
    // the trains keep it side by side while each writes its own files.
    std::vector<Bytes> before(files.size());
    std::vector<bool> same(files.size());
    std::vector<std::string> written;
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < files.size(); ++i) {
      before[i] = remembered(files[i].name);
      // Still there: a file taken away meanwhile is written again.
      same[i] = before[i] && yields(files[i].source, *before[i]) && inner_.exists(files[i].name);
      (same[i] ? kept : written).push_back(files[i].name);
    }
    const Claim claim(*this, written, kept);
    bool unchanged = true;
    for (std::size_t i = 0; i < files.size(); ++i) unchanged = unchanged && remembered(files[i].name) == before[i];
    if (!unchanged) continue;  // another thread wrote one of them meanwhile: compare again
    std::vector<Bytes> bytes = before;
    std::vector<FileWrite> changed;
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (same[i]) continue;
      bytes[i] = std::make_shared<const std::string>(bytes_of(files[i].source));
      changed.push_back({files[i].name, [&bytes, i](const ByteSink& sink) { sink(*bytes[i]); }});
    }
    if (!changed.empty()) inner_.replace_all(changed);
    for (std::size_t i = 0; i < files.size(); ++i) remember(files[i].name, std::move(bytes[i]));
    return;
  }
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
