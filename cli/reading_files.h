#pragma once
// How the commands that read binary scenario files end on a bad file.

#include <functional>
#include <iosfwd>

namespace sb {

/// Runs `work`, which reads scenario files: a file that cannot be read or
/// decoded ends it with its one-line message on `err` and the fatal status.
int run_reading_files(std::ostream& err, const std::function<int()>& work);

}  // namespace sb
