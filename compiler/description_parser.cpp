#include "compiler/description_parser.h"

#include <stdexcept>

#include "model/error_catalogue.h"
#include "compiler/field_reader.h"

namespace sb {
namespace {

/// The failure handler: every description that still exists is deleted (the
/// line description first) and code 25 recorded with what went wrong.
void run_time_failure(ScenarioModel& model, Folder& folder, FaultSource source) {
  for (const std::string& name :
       {model.identity.line_description_file(), model.identity.train_description_file()}) {
    if (folder.exists(name)) folder.remove(name);
  }
  record_fault(model, kRunTimeFailure, std::move(source));
}

}  // namespace

void memorizza_dati(ScenarioModel& model, Folder& folder) {
  auto file = FaultSource::File::kLine;
  try {
    LineHandover handover;
    if (!parse_line_description(model, folder, handover)) return;
    file = FaultSource::File::kTrain;
    parse_train_description(model, folder, handover);
  } catch (const ReadFailure& failure) {
    run_time_failure(model, folder, {file, failure.line(), failure.what()});
  } catch (const std::out_of_range& failure) {
    // A cell index the rules above did not foresee: refuse the description
    // rather than write outside the track.
    run_time_failure(model, folder, {file, 0, "a position outside the track"});
  }
}

}  // namespace sb
