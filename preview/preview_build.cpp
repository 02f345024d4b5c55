/*
 * Makes one preview build: checks both texts in memory, and draws the recovered model if it has a
 * track, or else the last picture passed in. It writes the binary files after a clean build and
 * assembles an ordered JSON document. That document is serialised once into PreviewBuild::json,
 * alongside a one-line summary. unreadable_preview fills the same keys, with nulls and the kept
 * picture, when the texts could not be read. Pictures are shared as const pointers, so each build
 * hands its picture, or the one it received, to the next.
 */
#include "preview/preview_build.h"

#include <chrono>
#include <cstdio>

#include "analysis/check_scenario.h"
#include "driver/compile_scenario.h"
#include "format/binary_files.h"
#include "platform/folder.h"
#include "views/diagnostic.h"
#include "views/preview_scene.h"

namespace sb {
namespace {

using Json = nlohmann::ordered_json;

std::string now_iso8601() {
  // The calendar of the standard library: no C library call that differs
  // between systems (gmtime_r is POSIX only).
  using namespace std::chrono;
  // hh_mm_ss takes the time since midnight of the UTC day, giving text like "…T09:05:03.042Z" with
  // milliseconds.
  const auto now = floor<milliseconds>(system_clock::now());
  const auto day = floor<days>(now);
  const year_month_day date{day};
  const hh_mm_ss<milliseconds> time{now - day};
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
  return text;
}

std::string absolute_text(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  // If absolute() fails, the path is returned as given. lexically_normal removes "." and ".."
  // without touching the disk.
  return error ? path : absolute.lexically_normal().string();
}

Json sources_json(const PreviewRequest& request, const Json& hash) {
  return {{"line", request.line_file},
          {"train", request.train_file},
          {"hash", hash},
          {"line_absolute", absolute_text(request.line_file)},
          {"train_absolute", absolute_text(request.train_file)},
          {"editor", request.follows_editor}};
}

/// Every fault and warning of the texts, and the model of their first build
/// with its route plan and provenance for the picture.
CheckResult check_in_memory(const PreviewRequest& request, const DescriptionPair& sources) {
  CheckRequest check;
  check.identity = {request.line_name, request.train_number};
  check.line_text = sources.line_text;
  check.train_text = sources.train_text;
  check.line_file = request.line_file;
  check.train_file = request.train_file;
  return check_scenario(check);
}

/// The three binary files of a clean build, through the same writer as every build.
Json write_outputs(const PreviewRequest& request, const ScenarioModel& model, bool clean) {
  // Without an output folder "output" is null. A build that is not clean reports written false and
  // failure null, since no write was tried.
  if (!request.out_dir) return nullptr;
  Json output = {{"dir", request.out_dir->string()}, {"written", false}, {"failure", nullptr}};
  if (!clean) return output;
  // Only these two failure kinds become part of the result; any other exception leaves
  // build_preview.
  try {
    std::filesystem::create_directories(*request.out_dir);
    DiskFolder out(*request.out_dir);
    write_binary_files(model, out);
    output["written"] = true;
  } catch (const PlatformFailure& failure) {
    output["failure"] = failure.what();
  } catch (const std::filesystem::filesystem_error& failure) {
    output["failure"] = "cannot create the folder '" + request.out_dir->string() + "': " + failure.code().message();
  }
  return output;
}

std::string summary_of(const PreviewBuild& b, const Json& document) {
  // Yields for example "build 3 of sources <hash>: 1 error, 2 warnings", with the folder or the
  // write failure appended.
  std::string line = "build " + std::to_string(b.number) + " of sources " + b.hash + ": ";
  line += std::to_string(b.errors) + (b.errors == 1 ? " error, " : " errors, ");
  line += std::to_string(b.warnings) + (b.warnings == 1 ? " warning" : " warnings");
  const Json& output = document["output"];
  if (output.is_object() && output["written"] == true)
    line += "; wrote the binary files into " + output["dir"].get<std::string>();
  if (output.is_object() && output["failure"].is_string()) line += "; " + output["failure"].get<std::string>();
  return line;
}

/// Why a build has no picture of its own: the fault that left it no track.
std::string no_track_reason(const RecoveredBuild& recovered, const DescriptionTexts& texts) {
  std::string reason = "the descriptions give no track to draw";
  // With no recorded error code there is nothing to locate, so only the general reason is given.
  if (recovered.model.error_code == 0) return reason;
  const Diagnostic d = diagnose(recovered.model, texts);
  reason += ": ";
  if (d.file) reason += *d.file + (d.line ? ":" + std::to_string(*d.line) : "") + ": ";
  return reason + "error " + d.code + ", " + d.message;
}

std::string dump(const Json& document) {
  // A path that is not UTF-8 must not stop the page.
  return document.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

DescriptionPair read_descriptions(const PreviewRequest& request) {
  return {request.line_file, request.train_file, read_input(request.line_file), read_input(request.train_file)};
}

std::string sources_hash(const DescriptionPair& sources) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  const auto mix = [&h](std::string_view bytes) {
    for (unsigned char c : bytes) h = (h ^ c) * 0x100000001b3ULL;
    // After each text a 0xff byte is mixed in, separating the line text from the train text.
    h = (h ^ 0xff) * 0x100000001b3ULL;  // keeps "ab"+"c" apart from "a"+"bc"
  };
  mix(sources.line_text);
  mix(sources.train_text);
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  // Keeps the first 12 of the 16 hex digits, the top 48 bits of the hash.
  return std::string(text, 12);
}

PreviewBuild build_preview(const PreviewRequest& request, const DescriptionPair& sources, std::uint64_t number,
                           std::shared_ptr<const PreviewPicture> last_picture) {
  const auto started = std::chrono::steady_clock::now();
  PreviewBuild b;
  b.number = number;
  b.hash = sources_hash(sources);
  b.built_at = now_iso8601();
  const CheckResult c = check_in_memory(request, sources);
  const RecoveredBuild& recovered = c.recovered;
  b.errors = c.report.errors;
  b.warnings = c.report.warnings;
  // A build draws its own picture when it has a track or when no earlier picture exists; in that
  // case even a model without track is drawn. Otherwise the last picture is shown with the reason
  // in "kept_picture".
  const bool drawn = recovered.model.has_track() || !last_picture;
  Json scene;
  Json stations;
  Json kept = nullptr;
  if (drawn) {
    scene = preview_scene_json(recovered.model, recovered.provenance);
    // Stations leave the scene to become a top-level key of the document.
    stations = std::move(scene["stations"]);
    scene.erase("stations");
  } else {
    scene = last_picture->scene;
    stations = last_picture->stations;
    const DescriptionTexts texts{request.line_file, request.train_file, sources.line_text, sources.train_text};
    kept = kept_picture_json(*last_picture, no_track_reason(recovered, texts));
  }
  Json document = {
      {"sources", sources_json(request, b.hash)},
      {"identity", {{"line_name", request.line_name}, {"train_number", request.train_number}}},
      {"build", number},
      {"built_at", b.built_at},
      {"failure", nullptr},
      {"kept_picture", std::move(kept)},
      {"diagnostics", preview_diagnostics(c.report)},
      {"errors", b.errors},
      {"warnings", b.warnings},
      {"left_out", left_out_json(recovered)},
      {"output", write_outputs(request, c.model, recorded_errors(c.report) == 0)},
      {"stations", std::move(stations)},
      {"texts",
       {{"line", description_lines_json(sources.line_text)}, {"train", description_lines_json(sources.train_text)}}},
      {"scene", std::move(scene)}};
  // Set after assembly, so it covers the check, the file writing and the JSON, but not the dump.
  document["build_ms"] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  b.summary = summary_of(b, document);
  b.json = dump(document);
  // Only a build that drew its own track keeps a new picture. Its scene and stations are moved out
  // of the document, which is only safe because the document was dumped just before.
  if (drawn && recovered.model.has_track()) {
    // Kept for the builds after it that draw nothing: moved, never copied.
    b.picture = std::make_shared<const PreviewPicture>(PreviewPicture{
        std::move(document["scene"]), std::move(document["stations"]), number, b.hash, b.built_at});
  } else {
    // Any other build passes the last picture on unchanged, null if none was drawn yet.
    b.picture = std::move(last_picture);
  }
  return b;
}

PreviewBuild unreadable_preview(const PreviewRequest& request, const std::string& failure, std::uint64_t number,
                                std::shared_ptr<const PreviewPicture> last_picture) {
  // Fills the same keys as build_preview so the page reads either kind: no hash, no texts, no
  // diagnostics, and the last picture if any.
  PreviewBuild b;
  b.number = number;
  b.built_at = now_iso8601();
  const Json document = {{"sources", sources_json(request, nullptr)},
                         {"identity", {{"line_name", request.line_name}, {"train_number", request.train_number}}},
                         {"build", number},
                         {"built_at", b.built_at},
                         {"failure", failure},
                         {"kept_picture", last_picture ? kept_picture_json(*last_picture, failure) : Json(nullptr)},
                         {"diagnostics", Json::array()},
                         {"errors", 0},
                         {"warnings", 0},
                         {"left_out", Json::array()},
                         {"output", nullptr},
                         {"stations", last_picture ? last_picture->stations : Json::array()},
                         {"texts", nullptr},
                         {"scene", last_picture ? last_picture->scene : Json(nullptr)}};
  b.summary = "build " + std::to_string(number) + ": " + failure;
  b.json = dump(document);
  b.picture = std::move(last_picture);
  return b;
}

}  // namespace sb
