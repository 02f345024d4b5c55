/*
 * MessageReader holds fed bytes in buffer_, with start_ marking where the unread ones begin. next
 * reads a header when no body size is pending, then waits until the whole body is buffered;
 * compact drops consumed bytes after each call. A refused header comes back as a FramedMessage
 * with a fault, and the body of an oversized one is passed over, partly from the buffer and the
 * rest by feed through skipping_.
 */
#include "driver/lsp_message.h"

#include <algorithm>
#include <charconv>

namespace sb {
namespace {

constexpr std::string_view kHeaderEnd = "\r\n\r\n";

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool same_name(std::string_view a, std::string_view b) {
  // Header names are matched without regard to ASCII case, so 'content-length' is read too.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

/// The body length a header block names, or why it names none.
struct HeaderReading {
  std::optional<std::size_t> length;
  std::string fault;
};

HeaderReading read_length(std::string_view block, std::size_t largest) {
  HeaderReading result;
  while (!block.empty()) {
    const std::size_t end = block.find("\r\n");
    const std::string_view line = block.substr(0, end);
    block = end == std::string_view::npos ? std::string_view{} : block.substr(end + 2);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return {{}, "a header line without ':'"};
    if (!same_name(trimmed(line.substr(0, colon)), "Content-Length")) continue;  // Content-Type and others
    const std::string_view value = trimmed(line.substr(colon + 1));
    std::size_t length = 0;
    // from_chars takes digits only and fails on overflow; a value such as '12a' stops short of the
    // end and is refused.
    const auto [at, error] = std::from_chars(value.data(), value.data() + value.size(), length);
    if (value.empty() || error != std::errc{} || at != value.data() + value.size()) {
      return {{}, "Content-Length is not a number"};
    }
    // The length is returned with the fault so that read_header can pass over the body.
    if (length > largest)
      return {length, "Content-Length " + std::to_string(length) + " is more than the largest body"};
    // A repeated Content-Length leaves the last one.
    result.length = length;
  }
  if (!result.length) result.fault = "a header without Content-Length";
  return result;
}

}  // namespace

void MessageReader::feed(std::string_view bytes) {
  if (skipping_ > 0) {
    const std::size_t dropped = std::min(skipping_, bytes.size());
    skipping_ -= dropped;
    bytes.remove_prefix(dropped);
  }
  buffer_.append(bytes);
}

void MessageReader::compact() {
  if (start_ == 0) return;
  buffer_.erase(0, start_);
  start_ = 0;
}

std::optional<FramedMessage> MessageReader::read_header() {
  const std::string_view unread = std::string_view(buffer_).substr(start_);
  const std::size_t end = unread.find(kHeaderEnd);
  if (end == std::string_view::npos) {
    if (unread.size() <= kLongestMessageHeader) return std::nullopt;
    // No header ends within reach: drop what came, keeping a partial end marker.
    start_ = buffer_.size() - (kHeaderEnd.size() - 1);
    compact();
    return FramedMessage{{}, "a header longer than " + std::to_string(kLongestMessageHeader) + " bytes"};
  }
  if (end > kLongestMessageHeader) {
    start_ += end + kHeaderEnd.size();
    return FramedMessage{{}, "a header longer than " + std::to_string(kLongestMessageHeader) + " bytes"};
  }
  const HeaderReading header = read_length(unread.substr(0, end), largest_body_);
  start_ += end + kHeaderEnd.size();
  if (header.fault.empty()) {
    body_size_ = header.length;
    return std::nullopt;
  }
  if (header.length) {
    // A body too large to hold is passed over, so that the next message is read whole.
    const std::size_t here = std::min(*header.length, buffer_.size() - start_);
    start_ += here;
    skipping_ = *header.length - here;
  }
  return FramedMessage{{}, header.fault};
}

std::optional<FramedMessage> MessageReader::next() {
  if (!body_size_) {
    // A refused header is returned alone; the next call starts on the following header.
    if (auto refused = read_header()) {
      compact();
      return refused;
    }
    if (!body_size_) {
      compact();
      return std::nullopt;
    }
  }
  // Until the whole body has come, nothing is returned and body_size_ stays set.
  if (buffer_.size() - start_ < *body_size_) {
    compact();
    return std::nullopt;
  }
  FramedMessage message{buffer_.substr(start_, *body_size_), {}};
  start_ += *body_size_;
  body_size_.reset();
  compact();
  return message;
}

std::string frame_message(std::string_view body) {
  std::string framed = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  framed.append(body);
  return framed;
}

}  // namespace sb
