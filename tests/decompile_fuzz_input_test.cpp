// The decompiler's fuzz input: three files behind two lengths, cut to what the
// input holds; and the target's properties on inputs it must refuse.

#include <string>

#include <gtest/gtest.h>

#include "fuzz/decompile_harness.h"

namespace sb {
namespace {

TEST(DecompileFuzzInput, JoinedFilesSplitBackIntoTheSameThree) {
  const std::string joined = fuzz::join_files("grid", std::string("pro\0file", 8), "track");
  EXPECT_EQ(joined.size(), 8u + 4 + 8 + 5);
  const fuzz::ScenarioFiles files = fuzz::split_files(joined);
  EXPECT_EQ(files.line_image, "grid");
  EXPECT_EQ(files.profile, std::string_view("pro\0file", 8));
  EXPECT_EQ(files.track, "track");
}

TEST(DecompileFuzzInput, LengthsBeyondTheInputAreCut) {
  const std::string input = std::string("\x05\x00\x00\x00\xff\xff\xff\xff", 8) + "abcdefgh";
  const fuzz::ScenarioFiles files = fuzz::split_files(input);
  EXPECT_EQ(files.line_image, "abcde");
  EXPECT_EQ(files.profile, "fgh");
  EXPECT_EQ(files.track, "");
  EXPECT_EQ(fuzz::split_files("short").line_image, "");
}

TEST(DecompileFuzzInput, InputsThatAreNoScenarioAreRefusedWithoutAFault) {
  for (const std::string& input : {std::string(), std::string(40, '\0'), std::string(100, '\x7f'),
                                   fuzz::join_files("", "", std::string(30, '\0'))}) {
    EXPECT_TRUE(fuzz::run_decompile(input).empty());
  }
}

// The smallest scenario there is: a line of length 0 and an empty train.
TEST(DecompileFuzzInput, AStampedButEmptyScenarioRoundTrips) {
  const ScenarioIdentity id = embedded_identity();
  MemoryFolder folder;
  folder.replace(id.line_description_file(), "[generale]\r\nlunghezza percorso, 0\r\n[fine]\r\n");
  folder.replace(id.train_description_file(), "");
  ScenarioModel m;
  m.identity = id;
  memorizza_percorso(m, 1, folder);
  const std::string input = fuzz::join_files(*folder.read(id.line_image_file()), *folder.read(id.profile_file()),
                                             *folder.read(id.track_file()));
  EXPECT_TRUE(fuzz::run_decompile(input).empty());
  const fuzz::ScenarioFiles files = fuzz::split_files(input);
  EXPECT_TRUE(decompile_files(files.line_image, files.profile, files.track, id).ok());
}

}  // namespace
}  // namespace sb
