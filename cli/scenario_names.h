#pragma once
// The line name and train number of two descriptions, for the commands that
// take a pair of them.

#include <optional>
#include <string>

namespace sb {

/// What the command line gave for a pair of descriptions.
struct NamedPair {
  const std::string& line_file;
  const std::string& train_file;
  const std::optional<std::string>& line_name;  ///< as given; empty is refused, not defaulted
  const std::optional<std::string>& train_number;
};

/// Sets `line_name` and `train_number` from the options, or from the file
/// names (NAME_linea.txt, NAME_NUMBER-.txt) where they were not given.
/// Returns the text of a usage error, or nothing when both are valid.
std::optional<std::string> resolve_names(const NamedPair& given, std::string& line_name, std::string& train_number);

}  // namespace sb
