#pragma once
// The framing of the language server protocol: each message is a header of
// "Name: value" lines ended by an empty line, then a body of exactly
// Content-Length bytes. The reader takes bytes in any splits and hands out
// whole bodies; a bad header is reported and passed over, never fatal.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace sb {

/// The largest body the reader accepts: a description may hold 256 MiB, and
/// its JSON escaping may double it.
inline constexpr std::size_t kLargestMessageBody = std::size_t{600} << 20;
/// The longest header block the reader waits for before it gives up on it.
inline constexpr std::size_t kLongestMessageHeader = 8192;

/// One message taken from the stream: its body, or why its header was refused.
struct FramedMessage {
  std::string body;
  std::string fault;  ///< empty for a good message

  bool ok() const { return fault.empty(); }
};

/// Splits a byte stream into message bodies.
class MessageReader {
 public:
  explicit MessageReader(std::size_t largest_body = kLargestMessageBody) : largest_body_(largest_body) {}

  /// Adds bytes as they were read.
  void feed(std::string_view bytes);
  /// The next whole message, or a refused header; nothing until more bytes come.
  std::optional<FramedMessage> next();
  /// Bytes held for a message not yet whole.
  std::size_t pending() const { return buffer_.size() - start_; }

 private:
  std::optional<FramedMessage> read_header();
  void compact();

  std::size_t largest_body_;
  std::string buffer_;
  std::size_t start_ = 0;                 ///< where the unread bytes begin
  std::optional<std::size_t> body_size_;  ///< set once a header was read
  std::size_t skipping_ = 0;              ///< bytes still to drop of a refused body
};

/// A body with its header, ready to write.
std::string frame_message(std::string_view body);

}  // namespace sb
