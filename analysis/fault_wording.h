#pragma once
// The words of a diagnostic in the author's terms: a description that could
// not be read said value by value, one help for each case, and the
// suggestions that come with a fault (the nearest values a rule accepts, the
// nearest free cells, the keyword a word was meant to be).

#include "analysis/diagnostic_record.h"
#include "model/model.h"

namespace sb {

/// Rewords a code 25 diagnostic: the value at fault by its name, a line with
/// too few values at its keyword, and the help of its case.
void word_read_failure(Diagnostic& d, const FaultSource& source, const DescriptionTexts& texts);

/// The help of a code with several causes, for the cause recorded.
void help_for_cause(Diagnostic& d, int code, int cause);

/// Adds what would be accepted: the nearest multiples for a value that must be
/// one, the nearest free cells for an element on a taken cell.
void suggest_for_fault(Diagnostic& d, const ScenarioModel& model, std::int64_t taken_cell);

/// A warning about a field passed over that is near a keyword: "did you mean",
/// with its fix; the line it loses makes it a loss of content.
void suggest_for_warning(Diagnostic& d, const Warning& warning, const DescriptionTexts& texts);

}  // namespace sb
