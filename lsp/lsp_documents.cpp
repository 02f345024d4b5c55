/*
 * Maps file URIs to paths and back, turns editor text into the bytes the compiler reads, and
 * converts columns between 1-based byte columns and the editor's 0-based UTF-16 columns. It also
 * decides whether a file is a line or a train description and finds its partner in the same
 * folder. The column functions share `utf8_width` for stepping through UTF-8 text, and the pairing
 * functions share the name parsers from the description-names module.
 */
#include "lsp/lsp_documents.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "driver/description_names.h"
#include "lsp/lsp_text_edit.h"
#include "platform/program_arguments.h"
#include "text/windows1252.h"

namespace sb {
namespace {

namespace fs = std::filesystem;

// Value of one hex digit in either case, or -1 so callers can check both digits before decoding.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// `/` counts as unreserved so path separators stay literal; every other byte outside this set is
// percent-encoded.
bool unreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == '/';
}

// The `error_code` overload makes a missing or unreadable file give false instead of throwing.
bool file_exists(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

/// NAME and NUMBER of a train file named NAME_NUMBER-.txt.
std::optional<ScenarioIdentity> train_identity(const fs::path& path) {
  return train_identity_from_file(path.filename().string());
}

}  // namespace

std::optional<fs::path> path_of_uri(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  if (uri.substr(0, kScheme.size()) != kScheme) return std::nullopt;
  uri.remove_prefix(kScheme.size());
  const std::size_t slash = uri.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view authority = uri.substr(0, slash);
  uri.remove_prefix(slash);  // an authority ("localhost") names this machine
  std::string path;
  for (std::size_t i = 0; i < uri.size(); ++i) {
    // Only a `%` followed by two hex digits is decoded, so "%41" becomes 'A' while a lone "%" or
    // "%zz" is kept as written.
    if (uri[i] == '%' && i + 2 < uri.size() && hex_value(uri[i + 1]) >= 0 && hex_value(uri[i + 2]) >= 0) {
      path.push_back(static_cast<char>(hex_value(uri[i + 1]) * 16 + hex_value(uri[i + 2])));
      i += 2;
    } else {
      path.push_back(uri[i]);
    }
  }
  // A "%00" that decoded to NUL makes the whole URI give no path.
  if (path.find('\0') != std::string::npos) return std::nullopt;
#if defined(_WIN32)
  // file:///c%3A/Users/... is C:\Users\..., and file://server/share/... a share.
  if (path.size() >= 3 && path[0] == '/' && std::isalpha(static_cast<unsigned char>(path[1])) && path[2] == ':') {
    // Drops the slash before a drive letter: "/c:/x" becomes "c:/x".
    path.erase(0, 1);
  } else if (!authority.empty() && authority != "localhost") {
    // The server is kept apart: the library would fold the share's leading `\\` into one.
    fs::path share = path_from_utf8("\\\\" + std::string(authority));
    return share += path_from_utf8(path).lexically_normal().make_preferred().native();
  }
#else
  (void)authority;
#endif
  // Lexical normalising folds "a/./b/../c" to "a/c" without touching the disk.
  return path_from_utf8(path).lexically_normal();
}

std::string uri_of_path(const fs::path& path) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string uri = "file://";
#if defined(_WIN32)
  // UTF-8 with `/`; not generic_string(), which folds a share's leading `//` into one.
  std::string text = path.string();
  std::replace(text.begin(), text.end(), '\\', '/');
  if (text.size() >= 2 && text[1] == ':') text.insert(0, "/");  // a drive: file:///c%3A/...
  if (text.rfind("//", 0) == 0) {
    text.erase(0, 2);  // a share: its server is the authority
    uri += text.substr(0, text.find('/'));
    // Whatever follows the server name, from its slash on, stays as the path; a bare "//server"
    // leaves no path.
    text.erase(0, text.find('/') == std::string::npos ? text.size() : text.find('/'));
  }
#else
  const std::string text = path.string();
#endif
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (unreserved(c)) {
      uri.push_back(ch);
    } else {
      uri.push_back('%');
      // High nibble, then low nibble: a space (0x20) becomes "%20".
      uri.push_back(kDigits[c >> 4]);
      uri.push_back(kDigits[c & 0xF]);
    }
  }
  return uri;
}

DescriptionBytes description_bytes(std::string_view editor_text) {
  // Conversion gives nothing when some character has no Windows-1252 byte; the text is then kept
  // as UTF-8 with the flag set.
  if (std::optional<std::string> cp1252 = utf8_to_windows1252(editor_text)) return {std::move(*cp1252), false};
  return {std::string(editor_text), true};
}

int editor_column(std::string_view line, int byte_column, bool utf8) {
  // A byte column of 1 or less means no bytes before it, so the result is 0.
  const std::size_t bytes = static_cast<std::size_t>(std::max(byte_column - 1, 0));
  if (!utf8) return static_cast<int>(bytes);  // one Windows-1252 byte is one UTF-16 unit
  int units = 0;
  for (std::size_t at = 0; at < bytes;) {
    if (at >= line.size()) {
      units += static_cast<int>(bytes - at);  // past the line end, a byte a column
      break;
    }
    // `width` is the UTF-16 units this sequence adds and `length` its bytes, so the walk skips
    // whole sequences.
    const auto [width, length] = utf8_width(static_cast<unsigned char>(line[at]));
    units += width;
    at += static_cast<std::size_t>(length);
  }
  return units;
}

int byte_column(std::string_view line, int editor_column, bool utf8) {
  // In Windows-1252, editor column 3 is byte column 4; negative columns clamp to byte column 1.
  if (!utf8) return std::max(editor_column, 0) + 1;
  std::size_t at = 0;
  for (int units = 0; units < editor_column && at < line.size();) {
    const auto [width, length] = utf8_width(static_cast<unsigned char>(line[at]));
    units += width;
    // A sequence cut short at the line end stops the walk at the end, so columns past it give the
    // line length plus one.
    at = std::min(line.size(), at + static_cast<std::size_t>(length));
  }
  return static_cast<int>(at) + 1;
}

DescriptionFile role_of(const fs::path& path, std::string_view text) {
  const std::string name = path.filename().string();
  // The file name decides first; only a name that fits neither pattern falls back to the text.
  if (line_name_from_file(name)) return DescriptionFile::kLine;
  if (train_number_from_file(name)) return DescriptionFile::kTrain;
  const std::string lower = lower_cp1252(text);
  const std::size_t length = lower.find("lunghezza");
  // Without a telling name, a text holding both "lunghezza" and "percorso" in any case is a line
  // description; any other text is a train description.
  return length != std::string::npos && lower.find("percorso") != std::string::npos ? DescriptionFile::kLine
                                                                                    : DescriptionFile::kTrain;
}

DescriptionPairPaths pair_of(const fs::path& path, DescriptionFile role,
                             const std::function<bool(const fs::path&)>& is_open) {
  const fs::path dir = path.parent_path();
  DescriptionPairPaths pair;
  if (role == DescriptionFile::kLine) {
    pair.line = path;
    // The identity takes the line name from the file name, else the stem, with train number "0"
    // until a train is found.
    pair.identity = {line_name_from_file(path.filename().string()).value_or(path.stem().string()), "0"};
    if (!line_name_from_file(path.filename().string())) return pair;
    // The first train of this line by name: an open one, else one on disk.
    std::vector<fs::path> trains;
    std::error_code error;
    // A directory that cannot be read, or an error partway through, simply ends the search with
    // the trains found so far.
    for (fs::directory_iterator it(dir, error); !error && it != fs::directory_iterator(); it.increment(error)) {
      const std::optional<ScenarioIdentity> train = train_identity(it->path());
      // Names starting with a dot are left out.
      if (train && train->line_name == pair.identity.line_name && it->path().filename().string().front() != '.') {
        trains.push_back(it->path());
      }
    }
    // Sorting makes "first" the same on every call.
    std::sort(trains.begin(), trains.end());
    const auto open = std::find_if(trains.begin(), trains.end(), is_open);
    // An open train wins over any on disk, even one that sorts earlier.
    const auto chosen = open != trains.end() ? open : std::find_if(trains.begin(), trains.end(), file_exists);
    if (chosen != trains.end()) {
      pair.train = *chosen;
      // Every path in `trains` passed `train_identity`, so dereferencing it here cannot fail.
      pair.identity = *train_identity(*chosen);
    }
    return pair;
  }
  pair.train = path;
  const std::optional<ScenarioIdentity> identity = train_identity(path);
  // A train file whose name does not parse takes its stem as line name, with number "0", and gets
  // no line partner.
  pair.identity = identity.value_or(ScenarioIdentity{path.stem().string(), "0"});
  if (!identity) return pair;
  const fs::path line = dir / identity->line_description_file();
  // An open line file counts even before it has been saved to disk.
  if (is_open(line) || file_exists(line)) pair.line = line;
  return pair;
}

// The text is a string literal, so the view stays valid for the whole run.
std::string_view stand_in_line() { return "[generale]\nlunghezza percorso, 1000000\n[fine]\n"; }

}  // namespace sb
