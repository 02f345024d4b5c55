#pragma once
// The preview page, its script and its style, built into the program from
// the files of preview/preview_page: served without touching the disk.

#include <string_view>
#include <vector>

namespace sb {

struct PreviewAsset {
  std::string_view path;  ///< as requested: "/", "/preview.js", …
  std::string_view content_type;
  std::string_view bytes;
};

/// Every file of the page.
const std::vector<PreviewAsset>& preview_assets();

}  // namespace sb
