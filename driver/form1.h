#pragma once
// `Form1`: the driver of the default build of the embedded scenario.

#include "model/model.h"
#include "platform/exit_status.h"
#include "platform/folder.h"
#include "platform/terminal.h"

namespace sb {

/// Caption of the waiting window's one label.
inline constexpr std::string_view kWaitingCaption = "Attendere";

class Form1 {
 public:
  /// `folder` is the program folder: every file is read and written there.
  Form1(Platform& platform, Folder& folder) : platform_(platform), folder_(folder) {}

  /// Runs the whole build: identity, window, the five texts, the compile step.
  /// Returns the exit status.
  int Form_Load();

  const ScenarioModel& model() const { return model_; }

 private:
  void write_sources();
  int report_recorded_fault();

  Platform& platform_;
  Folder& folder_;
  ScenarioModel model_;
};

}  // namespace sb
