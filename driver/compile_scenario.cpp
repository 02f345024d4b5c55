#include "driver/compile_scenario.h"

#include <optional>

#include <nlohmann/json.hpp>

#include "compiler/compile_step.h"
#include "compiler/description_kind.h"
#include "driver/line_route_plans.h"
#include "format/binary_files.h"
#include "model/fatal_error.h"
#include "platform/exit_status.h"
#include "platform/input_file.h"
#include "platform/program_arguments.h"

namespace sb {
namespace {

nlohmann::ordered_json report(const CompileResult& r) {
  nlohmann::ordered_json source = {{"file", nullptr}, {"line", nullptr}};
  if (r.diagnostic && r.model.fault_source.file == FaultSource::File::kLine) source["file"] = "line";
  if (r.diagnostic && r.model.fault_source.file == FaultSource::File::kTrain) source["file"] = "train";
  if (r.diagnostic && r.diagnostic->line) source["line"] = *r.diagnostic->line;
  return {{"error_code", r.model.error_code},
          {"error_position", r.model.error_position},
          {"fatal", r.fatal ? nlohmann::ordered_json(*r.fatal) : nlohmann::ordered_json(nullptr)},
          {"message", r.message},
          {"source", source},
          {"outputs", r.outputs},
          {"written", r.written}};
}

/// Remembers which files were written, in order, for the report.
class LoggingFolder : public Folder {
 public:
  explicit LoggingFolder(Folder& inner) : inner_(inner) {}
  bool exists(const std::string& name) const override { return inner_.exists(name); }
  std::optional<std::string> read(const std::string& name) const override { return inner_.read(name); }
  void remove(const std::string& name) override { inner_.remove(name); }
  void replace(const std::string& name, std::string_view bytes) override {
    inner_.replace(name, bytes);
    written_.push_back(name);
  }
  void replace_from(const std::string& name, const ByteSource& source) override {
    inner_.replace_from(name, source);
    written_.push_back(name);
  }
  void replace_all(const std::vector<FileWrite>& files) override {
    inner_.replace_all(files);
    for (const FileWrite& f : files) written_.push_back(f.name);
  }
  const std::vector<std::string>& written() const { return written_; }

 private:
  Folder& inner_;
  std::vector<std::string> written_;
};

/// The binary files a request writes, in writing order.
std::vector<std::filesystem::path> outputs_of(const CompileRequest& request) {
  const ScenarioIdentity id{request.line_name, request.train_number};
  return {request.out_dir / id.line_image_file(), request.out_dir / id.profile_file(),
          request.out_dir / id.track_file()};
}

int count_cells(const ScenarioModel& model, std::uint8_t type) {
  int n = 0;
  for (const TrackCell& c : model.track) n += c.type == type;
  return n;
}

int count_stations(const ScenarioModel& model) {
  int n = 0;
  for (int j = 1; j < kFirstBoardEntry && model.header[j] != HeaderEntry{}; ++j) ++n;
  return n;
}

std::string summary(const CompileResult& r, const std::filesystem::path& out_dir) {
  return "compiled " + std::to_string(r.outputs.size()) + " files into " + out_dir.string() + ": " +
         std::to_string(r.model.track.size()) + " track cells, " + std::to_string(count_stations(r.model)) +
         " stations, " + std::to_string(count_cells(r.model, kSignal)) + " signals";
}

/// "the build has an error (code 16); the files in out/ are those of the
/// last clean build": compile stops at its first fault, so the code is the
/// whole of what it knows (check counts every fault).
std::string withheld_line(const CompileResult& r, const CompileRequest& request, const Folder& out) {
  const ScenarioIdentity& id = r.model.identity;
  // The line image is shared by every train of the line: only the train's own
  // files tell of an earlier build of this scenario.
  const bool kept = out.exists(id.profile_file()) || out.exists(id.track_file());
  const std::string folder = "'" + request.out_dir.string() + "'";
  return "nothing written: the build has an error (code " + std::to_string(r.model.error_code) + "); " +
         (kept ? "the files in " + folder + " are those of the last clean build"
               : folder + " holds no earlier build of " + id.line_name + " " + id.train_number) +
         " (--write-faulty writes it anyway)";
}

void finish(CompileResult& r, const CompileRequest& request, const DescriptionTexts& texts,
            const Provenance& provenance) {
  if (r.model.error_code != 0) {
    r.diagnostic = diagnose(r.model, texts, &provenance);
    r.message = diagnostic_headline(*r.diagnostic);
    r.exit_status = kExitRecorded;
  } else {
    r.message = summary(r, request.out_dir);
    r.exit_status = kExitClean;
  }
}

/// The warnings of a build held in memory that lose content, as errors; the
/// files of such a build are never written under --strict.
std::vector<Diagnostic> lost_content(const ScenarioIdentity& identity, const DescriptionTexts& texts) {
  ScenarioModel model;
  model.identity = identity;
  Warnings warnings;
  MemoryFolder folder = descriptions_in_memory(identity, texts.line_text, texts.train_text);
  try {
    build_scenario(model, 1, folder, BuildRecord{nullptr, &warnings, false});
  } catch (const FatalError&) {
    // the real build reports it
  }
  std::vector<Diagnostic> lost;
  for (const Warning& w : warnings) {
    Diagnostic d = diagnose_warning(w, texts);
    if (!d.loses_content) continue;
    d.severity = Severity::kError;
    lost.push_back(std::move(d));
  }
  return lost;
}

std::string diagnostics_word(std::size_t n) { return std::to_string(n) + (n == 1 ? " diagnostic" : " diagnostics"); }

/// Builds the scenario; a line text whose plan the run drew before takes that
/// plan rather than drawing it again. Only a clean build takes a plan or
/// leaves one; a faulty build that is written all the same draws its own,
/// since a fault in the line stops its plan part-way.
void build_line_and_train(ScenarioModel& model, Folder& folder, const CompileRequest& request,
                          const std::string& line_text, BuildRecord record) {
  LineRoutePlans* plans = request.write_faulty ? nullptr : request.route_plans;
  const std::shared_ptr<const Grid> known = plans != nullptr ? plans->find(line_text) : nullptr;
  record.route_plan_points = known == nullptr;
  build_scenario(model, 1, folder, record);
  if (model.error_code != 0 || !model.has_track()) return;
  if (known) {
    model.grid = *known;
  } else if (plans != nullptr) {
    plans->keep(line_text, model.grid);
  }
}

}  // namespace

std::string read_input(const std::string& path) {
  return read_regular_file(path_from_utf8(path), kLargestDescription, "the largest description");
}

std::optional<std::string> output_over_input(const CompileRequest& request) {
  for (const std::filesystem::path& output : outputs_of(request)) {
    for (const std::string& input : {request.line_file, request.train_file}) {
      if (same_file(output, path_from_utf8(input)))
        return "the output '" + output.string() + "' would replace the input '" + input + "'";
    }
  }
  return std::nullopt;
}

CompileResult compile_scenario(const CompileRequest& request) {
  CompileResult r;
  r.model.identity = {request.line_name, request.train_number};
  std::string line_text;
  std::string train_text;
  Provenance provenance;
  Warnings warnings;
  const auto texts = [&] { return DescriptionTexts{request.line_file, request.train_file, line_text, train_text}; };
  const auto warn = [&] {
    for (const Warning& w : warnings) r.warnings.push_back(diagnose_warning(w, texts()));
  };
  if (const auto clash = output_over_input(request)) {
    r.message = *clash;
    r.exit_status = kExitUsage;
    return r;
  }
  try {
    line_text = read_input(request.line_file);
    train_text = read_input(request.train_file);
    if (auto swapped = swapped_descriptions(line_text, train_text, request.line_file, request.train_file)) {
      r.message = *swapped;
      r.exit_status = kExitUsage;
      return r;
    }
    if (request.strict) {
      if (std::vector<Diagnostic> lost = lost_content(r.model.identity, texts()); !lost.empty()) {
        r.message = "nothing written: " + diagnostics_word(lost.size()) +
                    " above name content that would not reach the simulator (--strict)";
        r.exit_status = kExitRecorded;
        r.warnings = std::move(lost);
        return r;
      }
    }
    // Working copies: the parsers delete what they read, never the originals.
    MemoryFolder sources = descriptions_in_memory(r.model.identity, line_text, train_text);
    // A folder that is not there yet is made only when there are files to
    // write, so that a faulty build leaves no trace; until then no other run
    // has files in it to keep apart from ours.
    std::error_code ignored;
    const bool folder_there = std::filesystem::is_directory(request.out_dir, ignored);
    std::optional<DiskFolder> own;
    Folder* out = request.held_output;
    if (out == nullptr) {
      own.emplace(request.out_dir);
      // Without the lock held here, the one write of the set takes it.
      if (folder_there) own->lock(request.waiting);
      out = &*own;
    }
    LoggingFolder logged(*out);
    SplitFolder folder(sources, logged);
    try {
      build_line_and_train(r.model, folder, request, line_text, BuildRecord{&provenance, &warnings});
      const bool faulty = r.model.error_code != 0;
      if (r.model.has_track() && (!faulty || request.write_faulty)) {
        std::filesystem::create_directories(request.out_dir);
        write_binary_files(r.model, folder);
      }
      if (faulty && !request.write_faulty) r.withheld = withheld_line(r, request, *out);
    } catch (...) {
      r.outputs = logged.written();
      throw;
    }
    r.outputs = logged.written();
    r.written = !r.outputs.empty();
  } catch (const FatalError& fatal) {
    r.fatal = std::stoi(fatal.number());
    r.fatal_diagnostic = diagnose_stamp(*r.fatal, r.model, texts(), &provenance);
    r.message = fatal.what();
    r.exit_status = kExitFatal;
    warn();
    return r;
  } catch (const PlatformFailure& failure) {
    r.message = failure.what();
    r.exit_status = kExitFatal;
    return r;
  } catch (const std::filesystem::filesystem_error& failure) {
    r.message = "cannot create the folder '" + request.out_dir.string() + "': " + failure.code().message();
    r.exit_status = kExitFatal;
    return r;
  }
  warn();
  finish(r, request, texts(), provenance);
  return r;
}

std::string compile_report_json(const CompileResult& r) {
  // A path that is not UTF-8 must not stop the report.
  return report(r).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace sb
