#pragma once
// What a save of the descriptions leads to: a new build, numbered after the
// last, unless the files hold exactly what was built last (an editor that
// saves without a change, a `touch`, a permission set back as it was).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "preview/preview_build.h"

namespace sb {

class PreviewRebuilds {
 public:
  /// After build 1 of sources with `first_hash`, which drew `first_picture`
  /// (null: none).
  PreviewRebuilds(PreviewRequest request, std::string first_hash,
                  std::shared_ptr<const PreviewPicture> first_picture = nullptr)
      : request_(std::move(request)), last_hash_(std::move(first_hash)), picture_(std::move(first_picture)) {}

  /// Reads the descriptions again and builds them; calls `starting` before a
  /// build begins. Nothing when they are what was built last. Descriptions
  /// that cannot be read give a build that says why, and are built again
  /// whatever they hold once they can be read. A build that has nothing to
  /// draw shows the last picture drawn.
  std::shared_ptr<const PreviewBuild> after_save(const std::function<void()>& starting);

  std::uint64_t number() const { return number_; }  ///< of the last build

 private:
  PreviewRequest request_;
  std::string last_hash_;  ///< empty after a build of unreadable files
  std::uint64_t number_ = 1;
  std::shared_ptr<const PreviewPicture> picture_;  ///< the last one drawn
};

}  // namespace sb
