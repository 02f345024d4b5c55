// The names of description files: what NAME_linea.txt and NAME_NUMBER-.txt
// give, and the one message of a name that neither the command line nor the
// file gives.

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "driver/description_names.h"

namespace sb {
namespace {

struct FileNameCase {
  const char* path;
  std::optional<std::string> line_name;
  std::optional<std::string> train_number;
  std::optional<std::string> train_line;  ///< the line a train file names
};

TEST(DescriptionNames, WhatAFileNameGives) {
  const FileNameCase cases[] = {
      {"Roma_Napoli_linea.txt", "Roma_Napoli", std::nullopt, std::nullopt},
      {"work/sub/Roma_linea.txt", "Roma", std::nullopt, std::nullopt},
      {"_linea.txt", std::nullopt, std::nullopt, std::nullopt},  // no name before the suffix
      {"Roma_linea.TXT", std::nullopt, std::nullopt, std::nullopt},
      {"Roma_Napoli_2201-.txt", std::nullopt, "2201", "Roma_Napoli"},
      {"dir/Roma_1-.txt", std::nullopt, "1", "Roma"},
      {"Roma_-.txt", std::nullopt, std::nullopt, std::nullopt},  // no number
      {"Roma2201-.txt", std::nullopt, std::nullopt, std::nullopt},  // no underscore
      {"-.txt", std::nullopt, std::nullopt, std::nullopt},
      {"Roma_linea-.txt", std::nullopt, "linea", "Roma"},
  };
  for (const FileNameCase& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(line_name_from_file(c.path), c.line_name);
    EXPECT_EQ(train_number_from_file(c.path), c.train_number);
    const std::optional<ScenarioIdentity> train = train_identity_from_file(c.path);
    ASSERT_EQ(train.has_value(), c.train_line.has_value());
    if (train) {
      EXPECT_EQ(train->line_name, *c.train_line);
      EXPECT_EQ(train->train_number, *c.train_number);
    }
  }
}

TEST(DescriptionNames, GivenNamesComeBeforeTheFiles) {
  ScenarioIdentity id;
  EXPECT_EQ(identity_from_files("a_linea.txt", "a_7-.txt", std::nullopt, std::nullopt, id), std::nullopt);
  EXPECT_EQ(id.line_name, "a");
  EXPECT_EQ(id.train_number, "7");
  EXPECT_EQ(identity_from_files("x.txt", "y.txt", std::string("Roma"), std::string("12"), id), std::nullopt);
  EXPECT_EQ(id.line_name, "Roma");
  EXPECT_EQ(id.train_number, "12");
  EXPECT_EQ(identity_from_files("a_linea.txt", "y.txt", std::nullopt, std::string("3"), id), std::nullopt);
  EXPECT_EQ(id.line_name, "a");
  EXPECT_EQ(id.train_number, "3");
}

TEST(DescriptionNames, AMissingNameIsSaidOnceTheSameWayNamingItsFile) {
  ScenarioIdentity id{"kept", "kept"};
  EXPECT_EQ(identity_from_files("line.txt", "a_1-.txt", std::nullopt, std::nullopt, id),
            "--line-name is required: 'line.txt' is not named NAME_linea.txt");
  EXPECT_EQ(identity_from_files("a_linea.txt", "train.txt", std::nullopt, std::nullopt, id),
            "--train-number is required: 'train.txt' is not named NAME_NUMBER-.txt");
  // A control character in the name reaches the terminal escaped.
  EXPECT_EQ(identity_from_files("l\x1b.txt", "t.txt", std::nullopt, std::nullopt, id),
            "--line-name is required: 'l\\x1b.txt' is not named NAME_linea.txt");
  EXPECT_EQ(id.line_name, "kept");  // left as it was when a name is missing
}

}  // namespace
}  // namespace sb
