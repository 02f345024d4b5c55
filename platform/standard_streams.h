#pragma once
// What each system does to the standard streams before the reports are
// written and after: the shared standard output builds on these.

namespace sb {

/// How the standard streams were found, to give back what was changed.
struct StandardStreams {
  bool output_closed = false;      ///< standard output was closed when the program started
  unsigned console_code_page = 0;  ///< Windows: the console's code page before, or 0
};

/// Fills closed standard descriptors with the null device and readies the
/// streams for bytes as they are (binary mode, UTF-8 console on Windows).
StandardStreams prepare_standard_streams();
/// Gives the console back what prepare_standard_streams() changed.
void restore_standard_streams(const StandardStreams& streams);

}  // namespace sb
