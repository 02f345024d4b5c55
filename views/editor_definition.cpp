/*
 * Finds the description line whose placement occupies the cell that a position field points at.
 * occupant_line reads the field under the cursor and looks up the keyword's guide to learn whether
 * that value names a cell and by which rule. It then turns the number into a cell with
 * occupied_cell and asks the provenance which line placed the object there.
 */
#include "views/editor_definition.h"

#include <vector>

#include "analysis/keyword_guide.h"
#include "views/editor_fields.h"

namespace sb {
namespace {

/// The cell a position value takes under its rule.
std::int64_t occupied_cell(CellRule rule, std::int64_t p) {
  switch (rule) {
    case CellRule::kAfter: return cell_after(p);
    // kBefore takes the cell just before the one the position falls in.
    case CellRule::kBefore: return cell_at(p) - 1;
    default: return cell_at(p);
  }
}

SourceLine::Origin origin_of(DescriptionFile file) {
  return file == DescriptionFile::kTrain ? SourceLine::Origin::kTrain : SourceLine::Origin::kLine;
}

}  // namespace

std::optional<SourceLine> occupant_line(std::string_view text, DescriptionFile file, int line, int column,
                                        const ScenarioModel& model, const Provenance& provenance) {
  const std::vector<std::string_view> lines = lines_of(text);
  if (line < 1 || static_cast<std::size_t>(line) > lines.size()) return std::nullopt;
  const std::vector<LineField> fields = fields_of_line(lines[static_cast<std::size_t>(line - 1)]);
  const int at = field_at(fields, column);
  // Field 0 is the keyword itself and -1 means no field lies under the column; neither is a value.
  if (at < 1) return std::nullopt;
  const KeywordGuide* guide = keyword_of_field(fields.front().text, file);
  if (guide == nullptr || static_cast<std::size_t>(at) > guide->values.size()) return std::nullopt;
  // Value guides count from the first field after the keyword, hence at - 1.
  const ValueGuide& value = guide->values[static_cast<std::size_t>(at - 1)];
  const std::optional<std::int64_t> number = number_in(fields[static_cast<std::size_t>(at)].text);
  if (value.cell == CellRule::kNone || !number) return std::nullopt;
  const std::int64_t cell = occupied_cell(value.cell, *number);
  if (!model.in_track(cell)) return std::nullopt;
  const SourceLine by = provenance.of(cell, CellPart::kObject);
  // A cell with no recorded placer, or one filled by the post pass instead of a description line,
  // leads nowhere.
  if (!by || by.origin == SourceLine::Origin::kPostPass) return std::nullopt;
  // A line that placed the object itself gets no jump.
  if (by == SourceLine{origin_of(file), line}) return std::nullopt;
  return by;
}

}  // namespace sb
