// Option values a command refuses before it reads or writes anything: each
// case names the word of the message that tells the person what to change,
// and checks that nothing was written in the folder it ran in.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/doc_blocks.h"

namespace sb {
namespace {

namespace fs = std::filesystem;

const std::string kRefusalLine =
    "[generale]\r\nlunghezza percorso,    10000\r\n[pendenze]\r\npendenza,  0,   0\r\n[fine]\r\n";
const std::string kRefusalTrain = "[generale]\r\naderenza,   0,    100\r\nvelocita,   0,    100\r\n[fine]\r\n";

struct RefusalCase {
  const char* label;
  std::vector<std::string> args;
  const char* says;  ///< a piece of the one-line message on standard error
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.label; }

class OptionRefusals : public ::testing::TestWithParam<RefusalCase> {
 protected:
  OptionRefusals() {
    for (const auto& [name, bytes] : {std::pair{"Prova_linea.txt", kRefusalLine}, {"Prova_42-.txt", kRefusalTrain}}) {
      std::ofstream(ws_.dir() / name, std::ios::binary) << bytes;
    }
    fs::create_directory(ws_.dir() / "set");
    fs::copy_file(ws_.dir() / "Prova_linea.txt", ws_.dir() / "set" / "Prova_linea.txt");
    fs::copy_file(ws_.dir() / "Prova_42-.txt", ws_.dir() / "set" / "Prova_42-.txt");
  }
  std::size_t entries() const {
    std::size_t n = 0;
    for (const auto& e : fs::recursive_directory_iterator(ws_.dir())) n += e.is_regular_file() || e.is_directory();
    return n;
  }
  test::Workspace ws_;
};

TEST_P(OptionRefusals, IsAUsageErrorThatNamesTheOptionAndWritesNothing) {
  const RefusalCase& c = GetParam();
  const std::size_t before = entries();
  const test::Outcome o = ws_.run(c.args);
  EXPECT_EQ(o.status, 2) << o.err;
  EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(entries(), before) << "a refused command leaves the folder as it was";
}

INSTANTIATE_TEST_SUITE_P(
    EachCommand, OptionRefusals,
    ::testing::Values(
        // --strict turns one scenario's warnings into a failure; a folder has its own table.
        RefusalCase{"CompileFolderStrict", {"compile", "set", "--strict", "--out", "out"}, "--strict"},
        RefusalCase{"PreviewPortPastTheLast", {"preview", "Prova_linea.txt", "Prova_42-.txt", "--port", "65536"},
                    "--port must be 0 to 65535"},
        RefusalCase{"PreviewPortNegative", {"preview", "Prova_linea.txt", "Prova_42-.txt", "--port", "-1"},
                    "--port must be 0 to 65535"},
        RefusalCase{"PreviewNoHost", {"preview", "Prova_linea.txt", "Prova_42-.txt", "--host", ""}, "--host"},
        RefusalCase{"PreviewOutNowhere", {"preview", "Prova_linea.txt", "Prova_42-.txt", "--out", ""}, "--out"},
        RefusalCase{"PlotIntoAFolderName", {"plot", "Prova", "42", "-o", "pictures/"}, "-o needs a file name"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace sb
