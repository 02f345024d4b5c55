#pragma once
// One build of the preview: the two descriptions as read from disk, compiled
// in memory with the provenance of every cell, and what the page and other
// tools are served of it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <memory>

#include "preview/preview_diagnostics.h"
#include "preview/preview_recovery.h"

namespace sb {

/// What the preview builds: two descriptions and the identity to build them under.
struct PreviewRequest {
  std::string line_file;  ///< as the author named it
  std::string train_file;
  std::string line_name;
  std::string train_number;
  std::optional<std::filesystem::path> out_dir;  ///< write the binary files here after each clean build
  /// The texts are an editor's buffers: a click on the page asks it to show the line.
  bool follows_editor = false;
};

/// One finished build, ready to serve; never changed once made.
struct PreviewBuild {
  std::uint64_t number = 0;  ///< 1 for the first build of a run
  std::string hash;          ///< of the two descriptions built
  std::string built_at;      ///< ISO-8601, UTC
  int errors = 0;
  int warnings = 0;
  std::string json;     ///< the whole of /scenario.json
  std::string summary;  ///< one line for the terminal
  /// The picture it shows: its own, or the last one kept when it has none;
  /// null when no build drew one yet.
  std::shared_ptr<const PreviewPicture> picture;
};

/// Reads both descriptions; throws PlatformFailure naming the file and the reason.
DescriptionPair read_descriptions(const PreviewRequest& request);

/// A short hash of the two texts (FNV-1a, 64 bits, 12 hex digits): which
/// sources a picture comes from.
std::string sources_hash(const DescriptionPair& sources);

/// Checks the texts in memory, writes the binary files (with an output
/// folder, after a clean build only) and makes the JSON. The picture is that
/// of the recovered build (faulty lines left out, each listed in "left_out");
/// when that leaves no track, `last_picture` (if any) is shown in its place,
/// with "kept_picture" saying why. Never throws for a fault of the
/// descriptions or a failed write: both are part of the result.
PreviewBuild build_preview(const PreviewRequest& request, const DescriptionPair& sources, std::uint64_t number,
                           std::shared_ptr<const PreviewPicture> last_picture = nullptr);

/// The build of descriptions that could not be read: the reason, and
/// `last_picture` kept (if any).
PreviewBuild unreadable_preview(const PreviewRequest& request, const std::string& failure, std::uint64_t number,
                                std::shared_ptr<const PreviewPicture> last_picture = nullptr);

}  // namespace sb
