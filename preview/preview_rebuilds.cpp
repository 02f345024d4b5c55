/*
 * Turns each save into a build numbered after the last. It skips sources whose hash equals that of
 * the last build and carries the last drawn picture into each new build.
 */
#include "preview/preview_rebuilds.h"

#include "platform/folder.h"

namespace sb {

std::shared_ptr<const PreviewBuild> PreviewRebuilds::after_save(const std::function<void()>& starting) {
  std::shared_ptr<const PreviewBuild> build;
  try {
    const DescriptionPair sources = read_descriptions(request_);
    const std::string hash = sources_hash(sources);
    // Unchanged sources return null without calling `starting` or advancing the number.
    if (hash == last_hash_) return nullptr;
    starting();
    last_hash_ = hash;
    build = std::make_shared<const PreviewBuild>(build_preview(request_, sources, number_ + 1, picture_));
  } catch (const PlatformFailure& failure) {
    // An empty hash matches no readable sources, so the next successful read always builds.
    last_hash_.clear();
    build = std::make_shared<const PreviewBuild>(unreadable_preview(request_, failure.what(), number_ + 1, picture_));
  }
  // The number and the picture advance after either kind of build; picture_ takes the build's own
  // picture or the one it carried over.
  ++number_;
  picture_ = build->picture;
  return build;
}

}  // namespace sb
