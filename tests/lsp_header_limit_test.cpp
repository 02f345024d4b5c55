// The longest header block the language server reads is a limit, not a
// length one below it: a block of exactly that many bytes is a message, and
// one byte more is refused without losing the message after it.

#include <optional>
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

// A header that arrives in pieces is judged on the whole of it: the longest
// allowed header, sent up to just before its blank line, is still read.
TEST(LspHeaderLimit, AHeaderOfTheLongestLengthSplitBeforeItsEndIsRead) {
  const std::string framed = header_of_size(kLongestMessageHeader) + "{}";
  for (const std::size_t cut : {kLongestMessageHeader - 1, kLongestMessageHeader, kLongestMessageHeader + 2}) {
    SCOPED_TRACE(cut);
    MessageReader reader;
    reader.feed(framed.substr(0, cut));
    const std::optional<FramedMessage> early = reader.next();
    EXPECT_FALSE(early.has_value()) << early->fault;
    reader.feed(framed.substr(cut));
    const std::optional<FramedMessage> got = reader.next();
    ASSERT_TRUE(got.has_value());
    EXPECT_TRUE(got->ok()) << got->fault;
    EXPECT_EQ(got->body, "{}");
  }
}

}  // namespace
}  // namespace sb
