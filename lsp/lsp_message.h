#pragma once
// The framing of the language server protocol: each message is a header of
// "Name: value" lines ended by an empty line, then a body of exactly
// Content-Length bytes. The reader takes bytes in any splits and hands out
// whole bodies. A bad frame is reported once and never fatal: the reader
// then passes over bytes until the next "Content-Length:" header line, so
// that the messages after it are read whole.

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

/// One message taken from the stream: its body, or why its frame was refused.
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
  /// The next whole message, or a refused frame; nothing until more bytes come.
  std::optional<FramedMessage> next();
  /// Bytes held for a message not yet whole.
  std::size_t pending() const { return buffer_.size() - start_; }

 private:
  bool resynchronise();
  std::optional<FramedMessage> read_header();
  std::optional<FramedMessage> header_in_body();
  FramedMessage refuse(std::string fault, std::size_t resume_at);
  void compact();

  std::size_t largest_body_;
  std::string buffer_;
  std::size_t start_ = 0;                 ///< where the unread bytes begin
  std::optional<std::size_t> body_size_;  ///< set once a header was read; the body starts at start_
  std::size_t body_scanned_ = 0;          ///< body bytes already searched for a header line
  bool resyncing_ = false;                ///< passing over bytes after a bad frame
};

/// A body with its header, ready to write.
std::string frame_message(std::string_view body);

}  // namespace sb
