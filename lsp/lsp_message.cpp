#include "lsp/lsp_message.h"

#include <algorithm>
#include <charconv>

namespace sb {
namespace {

constexpr std::string_view kHeaderEnd = "\r\n\r\n";
constexpr std::string_view kLengthName = "content-length:";
/// Digits and blanks a Content-Length line may hold before its line end.
constexpr std::size_t kLongestLengthValue = 64;

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool blank(char c) { return c == ' ' || c == '\t'; }
bool digit(char c) { return c >= '0' && c <= '9'; }
bool token_char(char c) { return digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return lower(x) == lower(y);
         });
}

enum class Match : std::uint8_t { kYes, kNo, kUndecided };

/// Whether a "Content-Length: digits" line (blanks and signs allowed), CR LF
/// included, starts at `at` of `text`; undecided when `text` ends first. No
/// JSON text holds such a line (its strings hold no raw line end and the
/// line no quote to close one, and outside them the name is no token), so it
/// marks the start of a message wherever it appears.
Match length_line_at(std::string_view text, std::size_t at) {
  std::size_t i = at;
  for (const char wanted : kLengthName) {
    if (i == text.size()) return Match::kUndecided;
    if (lower(text[i++]) != wanted) return Match::kNo;
  }
  bool digits = false;
  for (; i < text.size() && i - at <= kLengthName.size() + kLongestLengthValue; ++i) {
    if (text[i] == '\r') {
      if (i + 1 == text.size()) return Match::kUndecided;
      return digits && text[i + 1] == '\n' ? Match::kYes : Match::kNo;
    }
    if (digit(text[i])) {
      digits = true;
    } else if (!blank(text[i]) && text[i] != '-' && text[i] != '+') {
      return Match::kNo;  // a sign is no JSON either: a negative length is found, and refused
    }
  }
  return i == text.size() ? Match::kUndecided : Match::kNo;
}

/// The first "Content-Length:" line in `text` from `from`: its place, or
/// where an undecided one begins (with `decided` false), or npos.
struct Search {
  std::size_t at = std::string_view::npos;
  bool decided = true;
};

Search find_length_line(std::string_view text, std::size_t from) {
  for (std::size_t at = from; at < text.size(); ++at) {
    if (lower(text[at]) != kLengthName.front()) continue;
    const Match m = length_line_at(text, at);
    if (m == Match::kYes) return {at, true};
    if (m == Match::kUndecided) return {at, false};
  }
  return {};
}

/// What a header block says, or why it cannot be used.
struct HeaderReading {
  std::size_t length = 0;
  std::string fault;
  bool malformed = false;  ///< a line that is no header at all: the next header may lie inside it
};

HeaderReading read_length(std::string_view block, std::size_t largest) {
  std::optional<std::size_t> length;
  while (!block.empty()) {
    const std::size_t end = block.find("\r\n");
    const std::string_view line = block.substr(0, end);
    block = end == std::string_view::npos ? std::string_view{} : block.substr(end + 2);
    const std::size_t colon = line.find(':');
    const std::string_view name = colon == std::string_view::npos ? line : line.substr(0, colon);
    if (colon == std::string_view::npos || name.empty() || !std::all_of(name.begin(), name.end(), token_char)) {
      return {0, "a header line that is not 'Name: value'", true};
    }
    if (!same_name(name, "Content-Length")) continue;  // Content-Type and others
    if (length) return {0, "Content-Length given twice", false};
    const std::string_view value = trimmed(line.substr(colon + 1));
    std::size_t n = 0;
    const auto [at, error] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (value.empty() || at != value.data() + value.size() || (error != std::errc{} && !digit(value.front()))) {
      return {0, "Content-Length is not a number", false};
    }
    if (error != std::errc{} || n > largest) {
      return {0, "Content-Length " + std::string(value) + " is more than the largest body", false};
    }
    length = n;
  }
  if (!length) return {0, "a header without Content-Length", false};
  return {*length, {}, false};
}

std::string header_too_long() {
  return "a header longer than " + std::to_string(kLongestMessageHeader) + " bytes";
}

}  // namespace

void MessageReader::feed(std::string_view bytes) { buffer_.append(bytes); }

void MessageReader::compact() {
  if (start_ == 0) return;
  buffer_.erase(0, start_);
  start_ = 0;
}

FramedMessage MessageReader::refuse(std::string fault, std::size_t resume_at) {
  start_ = std::min(resume_at, buffer_.size());
  body_size_.reset();
  resyncing_ = true;
  return FramedMessage{{}, std::move(fault)};
}

bool MessageReader::resynchronise() {
  const std::string_view unread = std::string_view(buffer_).substr(start_);
  const Search found = find_length_line(unread, 0);
  if (found.at == std::string_view::npos) {
    start_ = buffer_.size();  // nothing here can begin a message
    return false;
  }
  start_ += found.at;
  resyncing_ = !found.decided;
  return found.decided;
}

std::optional<FramedMessage> MessageReader::read_header() {
  const std::string_view unread = std::string_view(buffer_).substr(start_);
  const std::size_t end = unread.find(kHeaderEnd);
  if (end == std::string_view::npos) {
    // An end marker that began within the limit would be here by now.
    if (unread.size() < kLongestMessageHeader + kHeaderEnd.size()) return std::nullopt;
    return refuse(header_too_long(), start_ + 1);
  }
  if (end > kLongestMessageHeader) return refuse(header_too_long(), start_ + 1);
  const HeaderReading header = read_length(unread.substr(0, end), largest_body_);
  if (!header.fault.empty()) {
    // A header that is well formed but unusable is passed over whole; a line
    // of junk (the rest of a body cut short) may hold the next header.
    return refuse(header.fault, header.malformed ? start_ + 1 : start_ + end + kHeaderEnd.size());
  }
  start_ += end + kHeaderEnd.size();
  body_size_ = header.length;
  body_scanned_ = 0;
  return std::nullopt;
}

std::optional<FramedMessage> MessageReader::header_in_body() {
  const std::size_t held = std::min(*body_size_, buffer_.size() - start_);
  const std::string_view body = std::string_view(buffer_).substr(start_, held);
  const Search found = find_length_line(body, body_scanned_);
  if (found.at == std::string_view::npos || (!found.decided && held == *body_size_)) {
    body_scanned_ = held;
    return std::nullopt;
  }
  if (!found.decided) {
    body_scanned_ = found.at;  // decided once more bytes come
    return std::nullopt;
  }
  // A length larger than its body swallowed the next message's header: read from there.
  FramedMessage fault = refuse("Content-Length " + std::to_string(*body_size_) +
                                   " runs past the body into the next message's header",
                               start_ + found.at);
  resyncing_ = false;
  return fault;
}

std::optional<FramedMessage> MessageReader::next() {
  std::optional<FramedMessage> out;
  if (resyncing_ && !resynchronise()) {
    compact();
    return std::nullopt;
  }
  if (!body_size_) out = read_header();
  if (!out && body_size_) {
    out = header_in_body();
    if (!out && buffer_.size() - start_ >= *body_size_) {
      out = FramedMessage{buffer_.substr(start_, *body_size_), {}};
      start_ += *body_size_;
      body_size_.reset();
    }
  }
  compact();
  return out;
}

std::string frame_message(std::string_view body) {
  std::string framed = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  framed.append(body);
  return framed;
}

}  // namespace sb
