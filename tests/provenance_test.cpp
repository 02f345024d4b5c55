// Provenance: which line of which description made each part of the compiled
// scenario, recorded beside the model without changing a byte of it.

#include "compiler/provenance.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "compiler/compile_step.h"
#include "model/error_catalogue.h"
#include "tests/test_support.h"

namespace sb {
namespace {

using Origin = SourceLine::Origin;

/// The 1-based line of `text` on which `needle` first appears.
int line_of(std::string_view text, std::string_view needle) {
  const auto at = text.find(needle);
  if (at == std::string_view::npos) return 0;
  int line = 1;
  // The comparison yields 0 or 1, so each newline before the match adds exactly one.
  for (std::size_t i = 0; i < at; ++i) line += text[i] == '\n';
  return line;
}

// Pairs a model with the provenance recorded during the same compile, so tests can check one
// against the other.
struct Compiled {
  ScenarioModel model;
  Provenance provenance;
};

// Sets the identity before building the folder, because folder_with takes it; passing the
// Provenance pointer is what turns recording on.
Compiled compile_with_provenance(const std::string& line, const std::string& train) {
  Compiled c;
  c.model.identity = test::test_identity();
  MemoryFolder folder = test::folder_with(c.model.identity, line.c_str(), train.c_str());
  memorizza_percorso(c.model, 1, folder, &c.provenance);
  return c;
}

// Compiles the embedded descriptions once for the whole suite; every test only reads the shared
// result, so none may change it.
class EmbeddedProvenance : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    line_ = new std::string(test::embedded_line_text());
    train_ = new std::string(test::embedded_train_text());
    // The texts are built first and kept alive, since the compile reads them and the tests search
    // the same text with line_of.
    compiled_ = new Compiled(compile_with_provenance(*line_, *train_));
  }
  static void TearDownTestSuite() {
    delete compiled_;
    delete line_;
    delete train_;
  }
  // Looks up the recorded source line of one part of one cell.
  static SourceLine of(std::int64_t cell, CellPart part) { return compiled_->provenance.of(cell, part); }

  static std::string* line_;
  static std::string* train_;
  static Compiled* compiled_;
};
std::string* EmbeddedProvenance::line_ = nullptr;
std::string* EmbeddedProvenance::train_ = nullptr;
Compiled* EmbeddedProvenance::compiled_ = nullptr;

TEST_F(EmbeddedProvenance, RecordingChangesNoByteOfTheModel) {
  // A second compile of the same texts without recording; equal track, header and grid show that
  // recording left these parts of the model as they were.
  const test::Parsed plain = test::compile(line_->c_str(), train_->c_str());
  ASSERT_EQ(plain.model.error_code, 0);
  EXPECT_EQ(compiled_->model.track, plain.model.track);
  EXPECT_EQ(compiled_->model.header, plain.model.header);
  EXPECT_EQ(compiled_->model.grid.x, plain.model.grid.x);
  EXPECT_EQ(compiled_->model.grid.y, plain.model.grid.y);
}

TEST_F(EmbeddedProvenance, ASignalAndItsFourMarksNameTheirLine) {
  // The spacing and comma are part of the needle, so that it finds the line of this signal and no
  // earlier mention of the position.
  const int line = line_of(*train_, "segnale,    1050,");
  ASSERT_GT(line, 0);
  const SourceLine expected{Origin::kTrain, line};
  EXPECT_EQ(of(22, CellPart::kObject), expected);  // r(1050 / 50 + 1)
  // The four mark cells lie at every second cell below the signal's object cell 22, and each is
  // credited to the same train line.
  for (int mark : {20, 18, 16, 14}) EXPECT_EQ(of(mark, CellPart::kMark), expected) << "cell " << mark;
  // Cell 21 holds a speed board of the line description.
  EXPECT_EQ(of(21, CellPart::kObject).origin, Origin::kLine);
  // An empty cell has no recorded line, so its SourceLine tests false.
  EXPECT_FALSE(of(23, CellPart::kObject));
}

TEST_F(EmbeddedProvenance, AStationNamesItsLineInItsCellMarksAndEntry) {
  const int line = line_of(*train_, "FIRENZE RIFREDI");
  const SourceLine expected{Origin::kTrain, line};
  EXPECT_EQ(of(60, CellPart::kObject), expected);  // area 2500 to 3050: cell r(3050 / 50 - 1)
  for (int mark : {59, 58, 57, 56}) EXPECT_EQ(of(mark, CellPart::kMark), expected) << "cell " << mark;
  // The station's entry, index 2, carries the same line as its cell.
  EXPECT_EQ(compiled_->provenance.entries[2], expected);
}

TEST_F(EmbeddedProvenance, PostPassPointsAreCreditedToThePostPass) {
  const SourceLine post_pass{Origin::kPostPass, 0};
  for (int cell : {1381, 1413, 1405, 1400, 1426, 1434}) {
    EXPECT_EQ(compiled_->model.cell(cell).type, kAbbattimento) << "cell " << cell;
    EXPECT_EQ(of(cell, CellPart::kObject), post_pass) << "cell " << cell;
  }
  const SourceLine slowdown{Origin::kTrain, line_of(*train_, "rallentamento,   70850")};
  // These cells belong to the slowdown and keep its train line.
  for (int cell : {1394, 1418, 1438}) EXPECT_EQ(of(cell, CellPart::kObject), slowdown) << "cell " << cell;
}

TEST_F(EmbeddedProvenance, ProfilesNameThePointInForce) {
  // Cells before the first speed point's successor take the first point's line.
  const SourceLine first_speed{Origin::kTrain, line_of(*train_, "velocita,   0,")};
  EXPECT_EQ(of(0, CellPart::kSpeed), first_speed);
  // Stops three cells short of the track's end; over that range the gradient may come from the
  // line or from nowhere, but the adhesion must come from the train.
  for (std::int64_t c = 0; c < static_cast<std::int64_t>(compiled_->model.track.size()) - 3; ++c) {
    const SourceLine gradient = of(c, CellPart::kGradient);
    ASSERT_TRUE(gradient.origin == Origin::kLine || gradient.origin == Origin::kNone) << "cell " << c;
    EXPECT_EQ(of(c, CellPart::kAdhesion).origin, Origin::kTrain) << "cell " << c;
  }
}

TEST_F(EmbeddedProvenance, CurvesNameTheirLineAndStraightsNone) {
  const int first_curve = line_of(*line_, "curvas2,");
  // Position 1200 lies inside the first curve of the line description, and 500 lies before any
  // curve.
  EXPECT_EQ(compiled_->provenance.curve_at(1200), (SourceLine{Origin::kLine, first_curve}));
  EXPECT_FALSE(compiled_->provenance.curve_at(500));  // straight before the first curve
  ASSERT_FALSE(compiled_->provenance.curves.empty());
  // The recorded curve ranges must be in ascending order without touching: each one starts after
  // the previous one ends.
  for (std::size_t i = 1; i < compiled_->provenance.curves.size(); ++i) {
    EXPECT_GT(compiled_->provenance.curves[i].from, compiled_->provenance.curves[i - 1].to);
  }
}

TEST_F(EmbeddedProvenance, SettingsNameTheLastLineThatWroteThem) {
  EXPECT_EQ(compiled_->provenance.entries[kTrainEntry].origin, Origin::kTrain);  // coaches come after the length
  EXPECT_EQ(compiled_->provenance.entries[kLineEntry].origin, Origin::kLine);    // backgrounds
}

// A fault that stops the train half leaves the occupant's line in place, so a
// diagnostic can name it.
TEST(Provenance, TheOccupantOfATakenCellKeepsItsLine) {
  // Cuts as many characters as the closing "[fine]\r\n" has, then appends two signals and that
  // closing again.
  const std::string train = std::string(test::kPlainTrain).substr(0, std::string(test::kPlainTrain).size() - 8) +
                            "segnale,  1050,  1, 5, 1, 0, 0, 0, 0, 0, 0, 0\r\n"
                            "segnale,  1060,  1, 5, 1, 0, 0, 0, 0, 0, 0, 0\r\n"
                            "[fine]\r\n";
  const Compiled c = compile_with_provenance(test::kPlainLine, train);
  // The signal at 1060 falls into the cell already taken by the one at 1050, so the compile stops
  // with kSignalOccupied.
  ASSERT_EQ(c.model.error_code, kSignalOccupied);
  // line_of finds the first "1050", the first signal's line, which must still be recorded as the
  // occupant of cell 22.
  EXPECT_EQ(c.provenance.of(22, CellPart::kObject), (SourceLine{Origin::kTrain, line_of(train, "1050")}));
}

}  // namespace
}  // namespace sb
