/*
 * Form1::Form_Load runs the default build of the embedded scenario in the program folder: it
 * resets the model, shows the waiting window, writes the five description texts, then compiles
 * them. A FatalError goes to a message box and a PlatformFailure to the report, both ending with
 * kExitFatal; a fault the compile only records gives a warning and kExitRecorded.
 */
#include "driver/form1.h"

#include <string>

#include "compiler/compile_step.h"
#include "documents/notes_page.h"
#include "documents/slowdown_order.h"
#include "documents/train_card.h"
#include "model/fatal_error.h"
#include "source/line_content.h"
#include "source/train_content.h"
#include "views/diagnostic.h"

namespace sb {

void Form1::write_sources() {
  dati_linea(folder_, model_.identity);
  dati_treno(folder_, model_.identity);
  dati_note(folder_, model_.identity);
  dati_rallentamenti(folder_, model_.identity);
  dati_scheda(folder_, model_.identity);
}

int Form1::report_recorded_fault() {
  if (model_.error_code == 0) return kExitClean;
  // The descriptions are gone by now: the fault is named without a place.
  platform_.report(format_warning(diagnose(model_, {}, {})));
  return kExitRecorded;
}

int Form1::Form_Load() {
  model_ = ScenarioModel{};
  model_.identity = embedded_identity();
  platform_.show_window(kWaitingCaption);
  try {
    write_sources();
    memorizza_percorso(model_, 1, folder_);
  } catch (const FatalError& fatal) {
    platform_.message_box(fatal.what());
    return kExitFatal;
  } catch (const PlatformFailure& failure) {
    platform_.report(failure.what());
    return kExitFatal;
  }
  return report_recorded_fault();
}

}  // namespace sb
