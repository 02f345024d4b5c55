// The longest header block the language server reads is a limit, not a
// length one below it: a block of exactly that many bytes is a message, and
// one byte more is refused without losing the message after it.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lsp/lsp_message.h"

namespace sb {
namespace {

/// A header block of `size` bytes (its closing blank line not counted) for a body of "{}".
std::string header_of_size(std::size_t size) {
  std::string header = "Content-Length: 2\r\nX-Padding: ";
  header += std::string(size - header.size(), 'p');
  return header + "\r\n\r\n";
}

std::vector<FramedMessage> frames_of(const std::string& stream) {
  MessageReader reader;
  reader.feed(stream);
  std::vector<FramedMessage> got;
  while (std::optional<FramedMessage> m = reader.next()) got.push_back(*m);
  return got;
}

TEST(LspHeaderLimit, AHeaderOfTheLongestLengthIsReadAndOneByteMoreIsRefused) {
  const struct {
    std::size_t size;
    bool read;
  } cases[] = {{kLongestMessageHeader - 1, true}, {kLongestMessageHeader, true}, {kLongestMessageHeader + 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    ASSERT_EQ(header_of_size(c.size).size(), c.size + 4);
    const std::vector<FramedMessage> got = frames_of(header_of_size(c.size) + "{}" + frame_message("{\"next\":1}"));
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front().ok(), c.read) << got.front().fault;
    if (c.read) {
      EXPECT_EQ(got.front().body, "{}");
    } else {
      EXPECT_NE(got.front().fault.find("longer than"), std::string::npos) << got.front().fault;
    }
    EXPECT_EQ(got.back().body, "{\"next\":1}") << "the message after it is read either way";
  }
}

}  // namespace
}  // namespace sb
