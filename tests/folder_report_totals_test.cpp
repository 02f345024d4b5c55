// The last line of a folder's table totals it: scenarios, errors, warnings,
// and how many scenarios could not be built at all, from the first one on.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "views/check_report.h"

namespace sb {
namespace {

ScenarioReport report_of(const char* name, std::optional<std::string> failure) {
  return {std::string(name) + "_linea.txt", std::string(name) + "_1-.txt", name, "1", {}, 1.0, std::move(failure),
          std::nullopt, ""};
}

std::string last_line(const std::string& text) {
  const std::string body = text.substr(0, text.size() - 1);  // the text ends with a line feed
  return body.substr(body.rfind('\n') + 1);
}

TEST(FolderReportTotals, CountTheScenariosThatFailedFromTheFirst) {
  const struct {
    int failed;
    const char* total;
  } cases[] = {
      {0, "3 scenarios: 0 errors, 0 warnings"},
      {1, "3 scenarios: 0 errors, 0 warnings, 1 failed"},
      {2, "3 scenarios: 0 errors, 0 warnings, 2 failed"},
  };
  for (const auto& c : cases) {
    std::vector<ScenarioReport> scenarios;
    for (const char* name : {"A", "B", "C"}) {
      const bool fails = static_cast<int>(scenarios.size()) < c.failed;
      scenarios.push_back(report_of(name, fails ? std::optional<std::string>("cannot read it") : std::nullopt));
    }
    const std::string text = folder_report_text(scenarios);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(last_line(text), c.total) << text;
  }
}

}  // namespace
}  // namespace sb
