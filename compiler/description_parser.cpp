#include "compiler/description_parser.h"

#include <stdexcept>

#include "model/error_catalogue.h"
#include "model/recorded_fault.h"

namespace sb {
namespace {

/// The failure handler: every description that still exists is deleted (the
/// line description first) and code 25 recorded with what went wrong.
void run_time_failure(ScenarioModel& model, Folder& folder, FaultSource source) {
  for (const std::string& name : {model.identity.line_description_file(), model.identity.train_description_file()}) {
    if (folder.exists(name)) folder.remove(name);
  }
  record_fault(model, kRunTimeFailure, std::move(source));
}

/// Comment fields passed over in a row in the body of either description.
constexpr int kBodyComments = 2;

}  // namespace

void memorizza_dati(ScenarioModel& model, Folder& folder, Provenance* provenance) {
  auto file = FaultSource::File::kLine;
  try {
    LineHandover handover;
    if (!parse_line_description(model, folder, handover, provenance)) return;
    file = FaultSource::File::kTrain;
    parse_train_description(model, folder, handover, provenance);
  } catch (const ReadFailure& failure) {
    run_time_failure(model, folder, {file, failure.line(), failure.what()});
  } catch (const std::out_of_range& failure) {
    // A cell index the rules above did not foresee: refuse the description
    // rather than write outside the track.
    run_time_failure(model, folder, {file, 0, "a position outside the track"});
  }
}

DescriptionParser::DescriptionParser(ScenarioModel& model, Folder& folder, FaultSource::File file, std::string name,
                                     std::string bytes, Provenance* provenance)
    : m_(model),
      folder_(folder),
      provenance_(provenance),
      file_(file),
      name_(std::move(name)),
      bytes_(std::move(bytes)),
      in_(bytes_) {}

SourceLine DescriptionParser::source_here() const {
  const auto origin = file_ == FaultSource::File::kLine ? SourceLine::Origin::kLine : SourceLine::Origin::kTrain;
  return {origin, token_line_};
}

std::string DescriptionParser::read_token() {
  std::string token = in_.read_text();
  token_line_ = in_.field_line();
  return token;
}

std::optional<std::string> DescriptionParser::next_token() {
  if (in_.at_end()) return std::nullopt;
  std::string token = read_token();
  if (in_.at_end()) return std::nullopt;
  for (int i = 0; i < kBodyComments && contains(token, "-"); ++i) {
    token = read_token();
    if (in_.at_end()) return std::nullopt;
  }
  return token;
}

Flow DescriptionParser::stop(int code) {
  close_and_delete();
  record_fault(m_, code, here());
  return Flow::kStop;
}

Flow DescriptionParser::stop_at(int code, std::int64_t position) {
  stop(code);
  m_.error_position = static_cast<std::int32_t>(position);
  return Flow::kStop;
}

Flow DescriptionParser::beyond_track(std::int64_t p) {
  record_fault_at(m_, kBeyondTrack, p, here());
  return Flow::kLeave;
}

void DescriptionParser::require_track() const {
  if (!m_.has_track()) throw ReadFailure("no line length before this line", token_line_);
}

bool DescriptionParser::outside(std::int64_t p, std::int64_t margin) const {
  require_track();
  return p + margin > std::int64_t{kCellLength} * m_.track_upper;
}

}  // namespace sb
