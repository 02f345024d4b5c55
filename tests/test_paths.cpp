/*
 * Returns the strings the build passes in as SB_TEST_ macros, which only this file compiles
 * against.
 */
#include "tests/test_paths.h"

namespace sb::test {

const char* program_file() { return SB_TEST_PROGRAM; }
const char* source_folder() { return SB_TEST_SOURCE_FOLDER; }
const char* expected_build_file() { return SB_TEST_EXPECTED_BUILD; }
const char* program_version() { return SB_TEST_VERSION; }

}  // namespace sb::test
