// The names Windows will not give a file: the rule is plain text handling,
// so it is checked on every system, and the Windows program applies it.

#include <string>

#include <gtest/gtest.h>

#include "platform/windows_names.h"

namespace sb {
namespace {

struct NameCase {
  const char* name;
  const char* fault;  ///< a word of the reason, or "" when the name is taken
};

class WindowsNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(WindowsNames, RefusesDevicesTrailingDotsAndSpacesOnly) {
  const std::string fault = windows_name_fault(GetParam().name);
  if (std::string(GetParam().fault).empty()) {
    EXPECT_EQ(fault, "") << GetParam().name;
  } else {
    EXPECT_NE(fault.find(GetParam().fault), std::string::npos) << GetParam().name << ": " << fault;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, WindowsNames,
    ::testing::Values(NameCase{"CON", "device"}, NameCase{"con", "device"}, NameCase{"NUL.txt", "device"},
                      NameCase{"nul.tar.gz", "device"}, NameCase{"AUX", "device"}, NameCase{"PRN", "device"},
                      NameCase{"COM1", "device"}, NameCase{"com9.dat", "device"}, NameCase{"LPT1", "device"},
                      NameCase{"COM\xC2\xB9", "device"}, NameCase{"CON .txt", "device"},
                      NameCase{"linea.", "dot"}, NameCase{"linea ", "space"}, NameCase{"a<b", "character"},
                      NameCase{"a|b", "character"}, NameCase{"a\tb", "character"},
                      // Names that only look like devices are files like any other.
                      NameCase{"CONSOLE", ""}, NameCase{"COM0", ""}, NameCase{"COM10", ""}, NameCase{"CON_linea.dat", ""},
                      NameCase{"Firenze_Bologna_1536.sim", ""}, NameCase{".scenario_builder.lock", ""},
                      NameCase{"Nicol\xC3\xB2 Scenari", ""}, NameCase{"..", ""}));

}  // namespace
}  // namespace sb
