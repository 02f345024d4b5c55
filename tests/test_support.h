#pragma once
// Shared helpers for the tests: descriptions compiled in memory, minimal
// fixtures, and temporary folders.

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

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

/// A small line: 10000 m (U = 340), flat, no curves, nothing placed.
inline constexpr const char* kPlainLine =
    "[generale]\r\n"
    "lunghezza percorso,    10000\r\n"
    "[pendenze]\r\n"
    "pendenza,  0,   0\r\n"
    "[fine]\r\n";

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
