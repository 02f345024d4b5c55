#pragma once
// Route plans drawn earlier in a run, so that the trains of one line draw
// their line's plan once between them.

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "model/grid.h"

namespace sb {

/// The route plan comes from the line description alone, and drawing it is
/// most of a build: a build of a line text seen before takes the plan a
/// clean build of that same text drew. Shared by the threads of a run.
class LineRoutePlans {
 public:
  /// The plan drawn for exactly this line text; null when there is none.
  std::shared_ptr<const Grid> find(std::string_view line_text) const;
  /// Keeps the plan a clean build of `line_text` drew.
  void keep(std::string line_text, Grid plan);

 private:
  struct Drawn {
    std::string line_text;
    std::shared_ptr<const Grid> plan;
  };
  /// Plans kept at most: a folder's scenarios come line by line, so the
  /// newest few serve every train.
  static constexpr std::size_t kKept = 2;

  mutable std::mutex mutex_;
  std::vector<Drawn> drawn_;  ///< guarded by mutex_, oldest first
};

}  // namespace sb
