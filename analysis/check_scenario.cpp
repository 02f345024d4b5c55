#include "analysis/check_scenario.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "compiler/compile_step.h"
#include "compiler/fault_analysis.h"
#include "model/error_catalogue.h"
#include "model/fatal_error.h"
#include "text/windows1252.h"

namespace sb {
namespace {

/// One build of the check, with what it recorded.
struct Build {
  ScenarioModel model;
  Provenance provenance;
  Warnings warnings;
  std::optional<int> stamp_fault;
};

Build build(const ScenarioIdentity& identity, const std::string& line_text, const std::string& train_text,
            bool route_plan) {
  Build b;
  b.model.identity = identity;
  MemoryFolder folder = descriptions_in_memory(identity, line_text, train_text);
  try {
    build_scenario(b.model, 1, folder, {&b.provenance, &b.warnings, route_plan});
  } catch (const FatalError& fatal) {
    b.stamp_fault = std::stoi(fatal.number());
  }
  return b;
}

/// What tells one fault from another: a fault seen before ends the check.
using FaultKey = std::tuple<std::string, std::optional<std::string>, std::optional<int>, std::optional<int>,
                            std::optional<std::int32_t>, int>;

FaultKey key_of(const Diagnostic& d, const FaultElement& e) {
  return {d.code, d.file, d.line, d.column, d.position_m, e.first_line * 3 + static_cast<int>(e.file)};
}

/// Why nothing further can be checked after this fault; empty when something can.
std::string nothing_further(const Build& b, const FaultElement& element) {
  const int code = b.model.error_code;
  if (b.stamp_fault || b.model.has_track()) {
    return element.first_line == 0 ? "the fault names no line to leave out, so nothing further can be checked" : "";
  }
  if (code == kNoLineDescription) return "there is no line description, so nothing can be checked";
  if (code == kNoGeneralSection) {
    return "nothing of the line description is read without [generale], so nothing further can be checked";
  }
  const std::string keyword = lower_cp1252(element.keyword);
  const bool length_line =
      keyword.find("lunghezza") != std::string::npos && keyword.find("percorso") != std::string::npos;
  if (code == kLineTooLong || element.first_line == 0 || length_line) {
    return "without a line length there is no track to place anything on, so nothing further can be checked";
  }
  return {};
}

/// "train file line 12, line file line 3" of the lines left out so far.
std::string left_out_words(const std::vector<std::pair<DescriptionFile, int>>& lines) {
  constexpr std::size_t kNamed = 4;
  if (lines.size() > kNamed) return std::to_string(lines.size()) + " lines of the faults above";
  std::string words;
  for (const auto& [file, line] : lines) {
    if (!words.empty()) words += ", ";
    words += (file == DescriptionFile::kLine ? "line file line " : "train file line ") + std::to_string(line);
  }
  return words;
}

/// Warnings of every build, each once, in file order (line file first).
std::vector<Warning> merged(std::vector<Warning> all) {
  auto place = [](const Warning& w) { return std::tuple(static_cast<int>(w.file), w.line, w.column, w.number); };
  std::stable_sort(all.begin(), all.end(), [&](const Warning& a, const Warning& b) { return place(a) < place(b); });
  all.erase(
      std::unique(all.begin(), all.end(), [&](const Warning& a, const Warning& b) { return place(a) == place(b); }),
      all.end());
  return all;
}

/// A comment or section line read as a keyword, on the lines of an error's
/// element: the cause of that error, added to it as a note. True when it was.
bool explains_an_error(const Warning& w, const DescriptionTexts& texts, const std::vector<FaultElement>& elements,
                       std::vector<Diagnostic>& found, std::size_t errors) {
  if (w.number != kWarnReadAsKeyword) return false;
  for (std::size_t i = 0; i < errors && i < elements.size(); ++i) {
    const FaultElement& e = elements[i];
    const int last = std::max({e.first_line, e.last_line, found[i].line.value_or(0)});
    if (e.file != w.file || w.line < e.first_line || w.line > last) continue;
    const Diagnostic cause = diagnose_warning(w, texts);
    found[i].notes.insert(found[i].notes.begin(), DiagnosticNote{cause.file, cause.line, "caused by " + cause.message});
    return true;
  }
  return false;
}

/// Errors and warnings together, by file (line file first), line and column;
/// what belongs to no line last, in the order found.
void in_file_order(std::vector<Diagnostic>& all, const DescriptionTexts& texts) {
  auto rank = [&](const Diagnostic& d) {
    if (!d.file) return 2;
    return *d.file == texts.line_file ? 0 : 1;
  };
  auto place = [&](const Diagnostic& d) {
    return std::tuple(!d.line.has_value(), rank(d), d.line.value_or(0), d.column.value_or(0));
  };
  std::stable_sort(all.begin(), all.end(), [&](const Diagnostic& a, const Diagnostic& b) { return place(a) < place(b); });
}

}  // namespace

std::string left_out_label(const LeftOutLines& lines) {
  std::string label = lines.file == DescriptionFile::kLine ? "line file " : "train ";
  label += lines.last_line > lines.first_line
               ? "lines " + std::to_string(lines.first_line) + "-" + std::to_string(lines.last_line)
               : "line " + std::to_string(lines.first_line);
  return label + " left out: error " + lines.code;
}

const LeftOutLines* left_out_at(const RecoveredBuild& build, DescriptionFile file, int line) {
  for (const LeftOutLines& lines : build.left_out) {
    if (lines.file == file && line >= lines.first_line && line <= lines.last_line) return &lines;
  }
  return nullptr;
}

bool leave_out(std::string& text, int first, int last) {
  std::size_t at = 0;
  int line = 1;
  bool changed = false;
  // Blanks in place of every other byte keep each line end where it was: an
  // emptied line between a lone CR and an LF would join them into one.
  for (; at < text.size() && line <= std::max(first, last); ++at) {
    const char c = text[at];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
      ++line;
    } else if (line >= first && c != ' ') {
      text[at] = ' ';
      changed = true;
    }
  }
  return changed;
}

CheckResult check_scenario(const CheckRequest& request) {
  CheckResult result;
  const DescriptionTexts texts{request.line_file, request.train_file, request.line_text, request.train_text};
  std::string line_text = request.line_text;
  std::string train_text = request.train_text;
  std::vector<Warning> warnings;
  std::vector<std::pair<DescriptionFile, int>> left_out;
  std::set<FaultKey> seen;
  std::vector<Diagnostic>& found = result.report.diagnostics;
  std::vector<FaultElement> elements;  ///< the element of each error found, in order

  // Reports the fault of one build and leaves its element out; true when the check ends.
  auto step = [&](const Build& b) {
    if (!b.stamp_fault && b.model.error_code == 0) return true;
    if (result.report.errors >= request.max_faults) {
      if (!found.empty()) {
        found.back().notes.push_back(
            {{}, {}, "stopped after " + counted(request.max_faults, "error") + ": more may follow"});
      }
      return true;
    }
    Diagnostic d = b.stamp_fault ? diagnose_stamp(*b.stamp_fault, b.model, texts, &b.provenance)
                                 : diagnose(b.model, texts, &b.provenance);
    const FaultElement element = b.stamp_fault ? analyse_stamp_fault(b.model, &b.provenance).element
                                               : analyse_fault(b.model, &b.provenance).element;
    if (!seen.insert(key_of(d, element)).second) return true;
    if (!left_out.empty()) d.notes.push_back({{}, {}, "found after leaving out " + left_out_words(left_out), true});
    found.push_back(std::move(d));
    elements.push_back(element);
    ++result.report.errors;

    result.nothing_further = nothing_further(b, element);
    std::string& text = element.file == DescriptionFile::kLine ? line_text : train_text;
    if (result.nothing_further.empty() && !leave_out(text, element.first_line, element.last_line)) {
      result.nothing_further = "the line at fault is empty already, so nothing further can be checked";
    }
    if (!result.nothing_further.empty()) {
      found.back().notes.push_back({{}, {}, result.nothing_further});
      return true;
    }
    const int last_line = std::max(element.first_line, element.last_line);
    result.recovered.left_out.push_back(
        {element.file, element.first_line, last_line, found.back().code, found.back().position_m});
    for (int line = element.first_line; line <= last_line; ++line) {
      left_out.emplace_back(element.file, line);
    }
    return false;
  };

  // The route plan comes from the line description alone: a build whose line
  // text is that of the last plan drawn takes that plan instead of drawing it.
  std::string plan_line_text;
  std::optional<Grid> later_plan;  ///< drawn by a build after the first; else the first build's
  for (bool first = true;; first = false) {
    if (request.stop_requested && request.stop_requested()) {
      result.stopped = true;
      return result;
    }
    const bool draw = request.route_plan && (first || line_text != plan_line_text);
    if (draw) plan_line_text = line_text;
    Build b = build(request.identity, line_text, train_text, draw);
    warnings.insert(warnings.end(), b.warnings.begin(), b.warnings.end());
    const bool stop = step(b);
    if (stop) result.recovered.clean = !b.stamp_fault && b.model.error_code == 0;
    if (first) {
      // A scenario without faults has one build: it is also the recovered one.
      if (stop) {
        result.recovered.model = b.model;
        result.recovered.provenance = b.provenance;
      }
      result.model = std::move(b.model);
      result.provenance = std::move(b.provenance);
      result.stamp_fault = b.stamp_fault;
    } else if (stop) {
      if (request.route_plan && !draw) b.model.grid = later_plan ? std::move(*later_plan) : result.model.grid;
      result.recovered.model = std::move(b.model);
      result.recovered.provenance = std::move(b.provenance);
    } else if (draw) {
      later_plan = std::move(b.model.grid);
    }
    if (stop) break;
  }

  const std::size_t errors_found = found.size();
  for (const Warning& w : merged(std::move(warnings))) {
    if (explains_an_error(w, texts, elements, found, errors_found)) continue;
    Diagnostic d = diagnose_warning(w, texts);
    // What never reaches the simulator is an error of the check.
    if (d.loses_content) {
      d.severity = Severity::kError;
      ++result.report.errors;
    } else {
      if (result.report.warnings >= request.max_faults) continue;
      ++result.report.warnings;
    }
    found.push_back(std::move(d));
  }
  in_file_order(found, texts);
  return result;
}

}  // namespace sb
