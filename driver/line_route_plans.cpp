/*
 * Holds at most kKept plans, oldest first, keyed by the whole line text and guarded by one mutex:
 * find hands out a shared pointer, so a plan stays alive after it is dropped here, and keep drops
 * the oldest when full.
 */
#include "driver/line_route_plans.h"

#include <utility>

namespace sb {

std::shared_ptr<const Grid> LineRoutePlans::find(std::string_view line_text) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  for (const Drawn& d : drawn_) {
    if (d.line_text == line_text) return d.plan;
  }
  return nullptr;
}

void LineRoutePlans::keep(std::string line_text, Grid plan) {
  auto kept = std::make_shared<const Grid>(std::move(plan));
  const std::lock_guard<std::mutex> lock(mutex_);
  for (const Drawn& d : drawn_) {
    if (d.line_text == line_text) return;  // another thread drew it too
  }
  if (drawn_.size() == kKept) drawn_.erase(drawn_.begin());
  drawn_.push_back({std::move(line_text), std::move(kept)});
}

}  // namespace sb
