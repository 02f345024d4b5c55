#pragma once
// Where the tests find the program of this build and the repository's files.
// Only test_paths.cpp is told them by the build, so every other test file
// compiles to the same object in any build folder (and the compiler cache
// serves it from one to the next).

namespace sb::test {

/// The scenario_builder program of this build.
const char* program_file();
/// The top folder of the repository.
const char* source_folder();
/// The sha256 and size of every file the default build writes.
const char* expected_build_file();
/// The version the program reports.
const char* program_version();

}  // namespace sb::test
