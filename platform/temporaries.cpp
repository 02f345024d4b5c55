#include "platform/temporaries.h"

namespace sb {
namespace {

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

}  // namespace sb
