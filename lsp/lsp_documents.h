#pragma once
// What the language server knows of the files an editor opens: their
// addresses (file URIs), their text as the compiler reads it, their columns
// as the editor counts them (UTF-16 code units), and the pair each belongs to.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "model/model.h"
#include "model/scenario_identity.h"

namespace sb {

/// The path of a "file://" URI, percent-decoded; nothing for any other scheme.
std::optional<std::filesystem::path> path_of_uri(std::string_view uri);
/// The "file://" URI of an absolute path.
std::string uri_of_path(const std::filesystem::path& path);

/// A description as the compiler reads it, made from the text an editor
/// sends (always UTF-8). A text whose every character the Windows-1252 code
/// page holds is taken in that code page, as the file is on disk; any other
/// is kept as UTF-8 bytes (the check then warns of them).
struct DescriptionBytes {
  std::string bytes;
  bool utf8 = false;  ///< true when `bytes` is UTF-8, false for Windows-1252
};
DescriptionBytes description_bytes(std::string_view editor_text);

/// The editor's column (UTF-16 code units from the line start, 0-based) of a
/// byte column (1-based, as diagnostics count) on `line`, and back.
int editor_column(std::string_view line, int byte_column, bool utf8);
int byte_column(std::string_view line, int editor_column, bool utf8);

/// Which description a file is, by its name (NAME_linea.txt, NAME_NUMBER-.txt),
/// else by its text: a file that sets a line length is a line description.
DescriptionFile role_of(const std::filesystem::path& path, std::string_view text);

/// The two descriptions of a scenario, as the server checks them. When a file
/// has no partner, the other path is empty and a stand-in takes its place.
struct DescriptionPairPaths {
  ScenarioIdentity identity;
  std::filesystem::path line;
  std::filesystem::path train;
};

/// The pair `path` belongs to: its partner by the naming convention, in the
/// same folder, among the open files (`is_open`) first and then on disk.
DescriptionPairPaths pair_of(const std::filesystem::path& path, DescriptionFile role,
                             const std::function<bool(const std::filesystem::path&)>& is_open);

/// A line description that holds only a line as long as any may be, to check
/// a train description that has no line beside it.
std::string_view stand_in_line();

}  // namespace sb
