#include "driver/shared_output_folder.h"

#include <algorithm>
#include <utility>

namespace sb {

void SharedOutputFolder::replace_all(const std::vector<FileWrite>& files) {
  std::vector<std::string> bytes(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::size_t size = 0;
    files[i].source([&size](std::string_view piece) { size += piece.size(); });
    bytes[i].reserve(size);
    files[i].source([&bytes, i](std::string_view piece) { bytes[i].append(piece); });
  }
  const std::lock_guard<std::mutex> turn(mutex_);
  std::vector<FileWrite> changed;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (holds_already(files[i].name, bytes[i])) continue;
    changed.push_back({files[i].name, [&bytes, i](const ByteSink& sink) { sink(bytes[i]); }});
  }
  if (!changed.empty()) inner_.replace_all(changed);
  for (std::size_t i = 0; i < files.size(); ++i) remember(files[i].name, std::move(bytes[i]));
}

bool SharedOutputFolder::holds_already(const std::string& name, const std::string& bytes) const {
  for (const Written& w : written_) {
    // Still there: a file taken away meanwhile is written again.
    if (w.name == name && w.bytes == bytes) return inner_.exists(name);
  }
  return false;
}

void SharedOutputFolder::remember(const std::string& name, std::string bytes) {
  ++turns_;
  for (Written& w : written_) {
    if (w.name != name) continue;
    if (w.bytes != bytes) w.bytes = std::move(bytes);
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
