#include "platform/temporaries.h"

#include <array>
#include <atomic>
#include <cstring>

#include "platform/temporary_table.h"

namespace sb {
namespace {

/// A run has at most a few temporaries at once: three files and their backups.
constexpr std::size_t kSlots = 32;
/// The longest path either system takes (Windows' long form).
constexpr std::size_t kLongestPath = 32768;

enum SlotState : int { kFree = 0, kFilling = 1, kLive = 2 };

struct Slot {
  std::atomic<int> state{kFree};
  char path[kLongestPath] = {};
};

static_assert(std::atomic<int>::is_always_lock_free, "the handlers read the slots without locks");

// The one process-wide table (see the header): a signal handler, or the
// console's handler on a thread of its own, has no other way to learn which
// files to remove.
std::array<Slot, kSlots> g_temporaries;

bool is_suffix_char(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

bool is_temporary_name(std::string_view name) {
  const std::size_t tail = kTemporaryTag.size() + kTemporarySuffixLength;
  if (name.size() < 2 + tail || name.front() != '.') return false;
  const std::string_view end = name.substr(name.size() - tail);
  if (end.substr(0, kTemporaryTag.size()) != kTemporaryTag) return false;
  for (char c : end.substr(kTemporaryTag.size())) {
    if (!is_suffix_char(c)) return false;
  }
  return true;
}

void remember_temporary(const std::string& path) {
  if (path.size() >= kLongestPath) return;
  for (Slot& slot : g_temporaries) {
    int expected = kFree;
    if (!slot.state.compare_exchange_strong(expected, kFilling)) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.state.store(kLive);
    return;
  }
}

void forget_temporary(const std::string& path) {
  for (Slot& slot : g_temporaries) {
    if (slot.state.load() == kLive && path == slot.path) {
      slot.state.store(kFree);
      return;
    }
  }
}

void for_each_remembered_temporary(void (*remove)(const char* path)) {
  for (Slot& slot : g_temporaries) {
    if (slot.state.load() == kLive) remove(slot.path);
  }
}

}  // namespace sb
