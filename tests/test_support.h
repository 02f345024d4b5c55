#pragma once
// Shared helpers for the tests: descriptions compiled in memory, minimal
// fixtures, and temporary folders.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "compiler/compile_step.h"
#include "compiler/description_parser.h"
#include "model/model.h"
#include "platform/folder.h"
#include "source/fixed_text.h"
#include "source/line_content.h"
#include "source/train_content.h"

namespace sb::test {

/// The identity used by the small fixtures.
inline ScenarioIdentity test_identity() { return {"Prova", "42"}; }

/// The identity of the small fixtures, and the names of its descriptions.
inline const ScenarioIdentity kTestId = test_identity();
inline constexpr const char* kTestLineFile = "Prova_linea.txt";
inline constexpr const char* kTestTrainFile = "Prova_42-.txt";

/// A folder holding the two descriptions under the identity's names;
/// `nullptr` leaves a file out.
inline MemoryFolder folder_with(const ScenarioIdentity& id, const char* line, const char* train) {
  MemoryFolder folder;
  if (line) folder.replace(id.line_description_file(), line);
  if (train) folder.replace(id.train_description_file(), train);
  return folder;
}

/// Runs `memorizza_dati` on the two texts; the folder keeps what is left.
struct Parsed {
  ScenarioModel model;
  MemoryFolder folder;
};
inline Parsed parse(const char* line, const char* train, std::int32_t compile_flag = 1,
                    ScenarioIdentity id = test_identity()) {
  Parsed p{ScenarioModel{}, folder_with(id, line, train)};
  p.model.identity = id;
  p.model.compile_flag = compile_flag;
  memorizza_dati(p.model, p.folder);
  return p;
}

/// Runs the whole compile step on the two texts, in memory.
inline Parsed compile(const char* line, const char* train, std::int32_t compile_flag = 1,
                      ScenarioIdentity id = test_identity()) {
  Parsed p{ScenarioModel{}, folder_with(id, line, train)};
  p.model.identity = id;
  memorizza_percorso(p.model, compile_flag, p.folder);
  return p;
}

/// The embedded descriptions, as the build writes them.
inline std::string embedded_line_text() { return render_fixed_text(line_content()); }
inline std::string embedded_train_text() { return render_fixed_text(train_content()); }

/// Whether the parse left the train description in its folder.
inline bool train_file_left(const Parsed& p) { return p.folder.exists(test_identity().train_description_file()); }

/// `text` with its first `from` replaced by `to`; a `from` not found fails the test.
inline std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

/// Writes `bytes` to `path`, replacing what it held.
inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

/// A small line: 10000 m (U = 340), flat, no curves, nothing placed.
inline constexpr const char* kPlainLine =
    "[generale]\r\n"
    "lunghezza percorso,    10000\r\n"
    "[pendenze]\r\n"
    "pendenza,  0,   0\r\n"
    "[fine]\r\n";

/// A train with both profiles from 0, then `body`, which begins on line 4.
inline std::string train_with(const std::string& body) { return "[generale]\r\naderenza,   0,    100\r\nvelocita,   0,    100\r\n" + body + "[fine]\r\n"; }

/// A station of the small fixtures, at 3000 m.
inline const std::string kStationAt3000 = "stazione, 3000, 12, 400, 0, 0, 0, 1, 1, 0, 4, 1, 1, 0, 8, 0, 0, PROVA\r\n";

/// A train with nothing but its profiles.
inline constexpr const char* kPlainTrain =
    "[generale]\r\n"
    "aderenza,   0,    100\r\n"
    "velocita,   0,    100\r\n"
    "[fine]\r\n";

/// A fresh, empty temporary folder, removed when the object goes.
class TempDir {
 public:
  TempDir() {
#if defined(_WIN32)
    // No mkdtemp there: a random name, made until one is new.
    std::random_device random;
    std::error_code error;
    do {
      path_ = std::filesystem::temp_directory_path() / ("sb-test-" + std::to_string(random()));
    } while (!std::filesystem::create_directory(path_, error) && !error);
#else
    std::string pattern = (std::filesystem::temp_directory_path() / "sb-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
#endif
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace sb::test
