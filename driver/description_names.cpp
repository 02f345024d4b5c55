/*
 * Reads the identity of a scenario from description file names. Only the file name counts, its
 * folder dropped, and it must end in its suffix with something before it; a train file's stem is
 * then split at its last underscore into line name and train number. identity_from_files takes a
 * given name or number over the one the file name holds.
 */
#include "driver/description_names.h"

#include "platform/program_arguments.h"
#include "text/terminal_text.h"

namespace sb {
namespace {

constexpr std::string_view kLineSuffix = "_linea.txt";
constexpr std::string_view kTrainSuffix = "-.txt";

/// The file name of `path` without `suffix`; nothing when it does not end so
/// or is nothing else.
std::optional<std::string> stem_before(const std::string& path, std::string_view suffix) {
  const std::string name = path_from_utf8(path).filename().string();
  // `<=` means a name that is only the suffix, such as '_linea.txt', gives nothing.
  if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return std::nullopt;
  }
  return name.substr(0, name.size() - suffix.size());
}

}  // namespace

std::optional<std::string> line_name_from_file(const std::string& path) { return stem_before(path, kLineSuffix); }

std::optional<ScenarioIdentity> train_identity_from_file(const std::string& path) {
  const std::optional<std::string> stem = stem_before(path, kTrainSuffix);
  if (!stem) return std::nullopt;
  const auto underscore = stem->rfind('_');
  // The last underscore is used, so 'Alta_Valle_2041-.txt' gives line 'Alta_Valle' and number
  // '2041'; a stem with no underscore or ending in one gives nothing.
  if (underscore == std::string::npos || underscore + 1 == stem->size()) return std::nullopt;
  return ScenarioIdentity{stem->substr(0, underscore), stem->substr(underscore + 1)};
}

std::optional<std::string> train_number_from_file(const std::string& path) {
  std::optional<ScenarioIdentity> identity = train_identity_from_file(path);
  if (!identity) return std::nullopt;
  return std::move(identity->train_number);
}

std::optional<std::string> identity_from_files(const std::string& line_file, const std::string& train_file,
                                               const std::optional<std::string>& line_name,
                                               const std::optional<std::string>& train_number,
                                               ScenarioIdentity& identity) {
  const std::optional<std::string> name = line_name ? line_name : line_name_from_file(line_file);
  if (!name) return "--line-name is required: '" + escape_controls(line_file) + "' is not named NAME_linea.txt";
  const std::optional<std::string> number = train_number ? train_number : train_number_from_file(train_file);
  if (!number) {
    return "--train-number is required: '" + escape_controls(train_file) + "' is not named NAME_NUMBER-.txt";
  }
  // `identity` is set only here, so on either failure it keeps what the caller put in it.
  identity = {*name, *number};
  return std::nullopt;
}

}  // namespace sb
