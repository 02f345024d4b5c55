#pragma once
// The last check of a pair of descriptions as the language server keeps it:
// the texts it read, where they came from, and what the check found and built.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "analysis/check_scenario.h"
#include "lsp/lsp_documents.h"

namespace sb {

struct DescriptionAnalysis {
  std::filesystem::path line_path;  ///< empty: a stand-in took the line's place
  std::filesystem::path train_path;
  ScenarioIdentity identity;  ///< the identity the pair was checked under
  std::string line_name;      ///< the names the diagnostics carry
  std::string train_name;
  DescriptionBytes line;
  DescriptionBytes train;
  CheckResult check;
  /// The open documents it read, by URI, with the generation of their text.
  std::map<std::string, std::uint64_t> generations;

  /// Which description a diagnostic's file name is.
  DescriptionFile file_named(const std::optional<std::string>& name) const {
    if (name && *name == line_name) return DescriptionFile::kLine;
    if (name && *name == train_name) return DescriptionFile::kTrain;
    return DescriptionFile::kNone;
  }
  std::string_view bytes(DescriptionFile file) const {
    return file == DescriptionFile::kTrain ? std::string_view(train.bytes) : std::string_view(line.bytes);
  }
  bool utf8(DescriptionFile file) const { return file == DescriptionFile::kTrain ? train.utf8 : line.utf8; }
  const std::filesystem::path& path(DescriptionFile file) const {
    return file == DescriptionFile::kTrain ? train_path : line_path;
  }
};

}  // namespace sb
