#pragma once
// What the editor shows of the recovered build, the one its hover and
// outline describe: the lines the check left out, faded as hints, named on
// the outline's entries and atop a hover on them.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lsp/lsp_analysis.h"
#include "views/editor_outline.h"

namespace sb {

/// One hint per element of `file` the recovered build left out, over its
/// lines, tagged unnecessary (editors fade it): "train line 30 left out: error 8 ...".
nlohmann::json left_out_hints(const DescriptionAnalysis& analysis, DescriptionFile file);

/// A hover's Markdown, told first that its line was left out when it was.
std::string hover_on_left_out(std::string markdown, const RecoveredBuild& build, DescriptionFile file, int line);

/// Entries of an outline whose line was left out say so in their detail.
void mark_left_out(std::vector<OutlineEntry>& outline, const RecoveredBuild& build, DescriptionFile file);

}  // namespace sb
