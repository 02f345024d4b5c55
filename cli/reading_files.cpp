/*
 * Runs work and turns a DecodeError or PlatformFailure into its escaped message on err and
 * kExitFatal; other exceptions pass through.
 */
#include "cli/reading_files.h"

#include <ostream>

#include "format/binary_decoder.h"
#include "platform/exit_status.h"
#include "platform/folder.h"
#include "text/terminal_text.h"

namespace sb {

int run_reading_files(std::ostream& err, const std::function<int()>& work) {
  try {
    return work();
  } catch (const DecodeError& e) {
    err << escape_controls(e.what()) << "\n";
  } catch (const PlatformFailure& e) {
    err << escape_controls(e.what()) << "\n";
  }
  return kExitFatal;
}

}  // namespace sb
