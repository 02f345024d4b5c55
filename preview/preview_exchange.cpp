#include "preview/preview_exchange.h"

namespace sb {

// Feeds the held bytes to the reader until a request is complete or refused, then returns the
// site's answer for it, or a refusal that ends the exchange.
std::optional<HttpAnswer> PreviewExchange::next(const PreviewSite& site, const PreviewState& state) {
  while (!ended_) {
    const std::size_t used = reader_.feed(input_);
    // Used bytes are dropped; bytes of an unfinished header stay to be offered again once more
    // arrive.
    input_.erase(0, used);
    if (reader_.fault() != RequestFault::kNone) {
      ended_ = true;
      input_.clear();
      return PreviewSite::refusal(reader_.fault());
    }
    if (reader_.done()) {
      HttpAnswer answer = site.answer(reader_.head(), state);
      if (reader_.head().method == "HEAD") {
        // A HEAD request gets the answer built for the same target with its body removed.
        answer.own_body.clear();
        answer.body = {};
      }
      reader_.start();
      if (answer.close) {
        ended_ = true;
        input_.clear();
      }
      return answer;
    }
    // The loop goes on only while the reader took bytes and some remain, for example body bytes
    // read after a header.
    if (used == 0 || input_.empty()) break;
  }
  return std::nullopt;
}

}  // namespace sb
