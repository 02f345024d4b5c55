// `inspect`: the binary files of the embedded scenario decoded into tables and
// JSON, what it states checked against the files, and the files it refuses.

#include "tests/scenario_views.h"

namespace sb {
namespace {

using namespace view_tests;

// InspectReport adds no members to EmbeddedScenario. It only gives these tests their own suite
// name while sharing that fixture's workspace, its inspect_ JSON and its file() and run() helpers.
class InspectReport : public EmbeddedScenario {};

// ---- inspect ---------------------------------------------------------------

TEST_F(InspectReport, InspectListsTheFilesInTheOrderGiven) {
  // The entries keep the order in which the files were passed, so indexes 0, 1 and 2 pick the line
  // image, the profile and the track.
  ASSERT_EQ(inspect_.at("files").size(), 3u);
  EXPECT_EQ(inspect_["files"][0]["kind"], "line-image");
  EXPECT_EQ(inspect_["files"][1]["kind"], "profile");
  EXPECT_EQ(inspect_["files"][2]["kind"], "track");
}

TEST_F(InspectReport, SixteenStationsWithNamesAndTimes) {
  const json& stations = file("profile").at("stations");
  ASSERT_EQ(stations.size(), 16u);
  for (std::size_t i = 0; i < stations.size(); ++i) {
    // Station numbers count from 1, so entry i of the array carries number i + 1.
    EXPECT_EQ(stations[i]["number"], i + 1);
    EXPECT_EQ(stations[i]["name"], kStationNames[i]);
  }
  EXPECT_EQ(stations[0]["time"], "19:10:00");
  // time_s is the clock time in seconds: 19 * 3600 + 10 * 60 = 69000 for 19:10:00.
  EXPECT_EQ(stations[0]["time_s"], 69000);
  EXPECT_EQ(stations[15]["time"], "20:07:00");
  // The second station's time reads as all zeros, while its area values below are still reported.
  EXPECT_EQ(stations[1]["time"], "00:00:00");
  // Kind 12, length 500, value 6 set: the area ends 50 m further.
  EXPECT_EQ(stations[1]["kind"], 12);
  EXPECT_EQ(stations[1]["area_start_m"], 2500);
  EXPECT_EQ(stations[1]["area_end_m"], 3050);
  // An area may begin before position 0: the first station's starts 600 m before it, so the value
  // is signed.
  EXPECT_EQ(stations[0]["area_start_m"], -600);
}

TEST_F(InspectReport, LineWideSettingsAndBoardTexts) {
  const json& profile = file("profile");
  const json& settings = profile.at("settings");
  EXPECT_EQ(settings["line_name"], "Firenze_Bologna");
  EXPECT_EQ(settings["train_number"], "1536");
  EXPECT_EQ(settings["line_length_m"], 97000);
  EXPECT_EQ(settings["coaches"], 12);
  EXPECT_EQ(settings["braked_mass_percent"], 135);
  // The clock is 20 s before the first station's 19:10:00.
  EXPECT_EQ(settings["clock"], "19:09:40");
  EXPECT_EQ(settings["signal_repetition"]["codes"], 4);
  const json& boards = profile.at("indication_boards");
  ASSERT_EQ(boards.size(), 3u);
  // Boards take header entries from 80 downward, so the three boards hold entries 80, 79 and 78.
  EXPECT_EQ(boards[0]["entry"], 80);
  EXPECT_EQ(boards[2]["entry"], 78);
  // The board text keeps its padding blanks exactly as stored.
  EXPECT_EQ(boards[1]["text"], "(VIADOTTO)(SETTA   )");
}

TEST_F(InspectReport, StampsAndCompetitionCodes) {
  // Only the line name and the train number are filled in, the two values the profile's settings
  // report, so the codes computed here can be compared with what inspect read from each file.
  ScenarioModel identity;
  identity.header[kLineEntry].text = "Firenze_Bologna";
  identity.header[kRepetitionEntry].text = "1536";
  EXPECT_EQ(file("profile")["format_stamp"], 610);
  EXPECT_EQ(file("track")["format_stamp"], 5121);
  // The profile reports both the code it found and the code it expects, and for the embedded files
  // the two agree.
  EXPECT_EQ(file("profile")["competition_code"]["value"], codice_gara_st(identity));
  EXPECT_EQ(file("profile")["competition_code"]["expected"], codice_gara_st(identity));
  EXPECT_EQ(file("track")["competition_code"], codice_gara_og(identity));
}

TEST_F(InspectReport, FortyFiveSignalsAndOneSlowdown) {
  const json& track = file("track");
  // 2081 cells cover 0 to 2080, and at 50 m a cell that reaches 104000 m.
  EXPECT_EQ(track["cells"], 2081);
  EXPECT_EQ(track["cell_counts"]["signal"], 45);
  int signals = 0;
  std::map<int, int> abbattimento;  // cell -> value
  for (const json& cell : track.at("objects")) {
    // The comparison gives a bool, which adds 1 for each signal cell.
    signals += cell["type_name"] == "signal";
    if (cell["type"] == 12) abbattimento[cell["index"]] = cell["words"][0];
  }
  EXPECT_EQ(signals, 45);
  const json& slowdowns = track.at("slowdowns");
  ASSERT_EQ(slowdowns.size(), 1u);
  EXPECT_EQ(slowdowns[0]["start_cell"], 1418);
  EXPECT_EQ(slowdowns[0]["end_cell"], 1438);
  // The warning cell lies 24 cells, 1200 m, before the start cell 1418.
  EXPECT_EQ(slowdowns[0]["warning_cell"], 1394);
  EXPECT_EQ(slowdowns[0]["speed_kmh"], 30);
  // The post-pass points of the slowdown, all with the value 180.
  EXPECT_EQ(abbattimento,
            (std::map<int, int>{{1381, 180}, {1400, 180}, {1405, 180}, {1413, 180}, {1426, 180}, {1434, 180}}));
}

TEST_F(InspectReport, SpeedAndGradientRuns) {
  const json& speed = file("track").at("profiles").at("speed_limit");
  ASSERT_GE(speed.size(), 3u);
  EXPECT_EQ(speed[0]["first_cell"], 0);
  EXPECT_EQ(speed[0]["last_cell"], 17);
  EXPECT_EQ(speed[0]["value"], 30);
  EXPECT_EQ(speed[1]["first_cell"], 18);
  EXPECT_EQ(speed[1]["value"], 120);
  const json& before_last = speed[speed.size() - 2];
  EXPECT_EQ(before_last["first_cell"], 1920);
  EXPECT_EQ(before_last["last_cell"], 2077);
  EXPECT_EQ(before_last["value"], 30);
  EXPECT_EQ(speed.back()["first_cell"], 2078);
  EXPECT_EQ(speed.back()["value"], 0);

  const json& gradient = file("track").at("profiles").at("gradient");
  EXPECT_EQ(gradient[0]["value"], 2);
  // raw is value + 100, so the stored 102 reads as a gradient of 2.
  EXPECT_EQ(gradient[0]["raw"], 102);
  EXPECT_EQ(gradient.back()["first_cell"], 2078);  // never filled: no gradient at all
  EXPECT_TRUE(gradient.back()["value"].is_null());
}

TEST_F(InspectReport, LineImagePointsLengthAndKinds) {
  const json& image = file("line-image");
  EXPECT_EQ(image["points"], 104001);
  // drawn_points is points - 2: 104001 points, of which 103999 are drawn.
  EXPECT_EQ(image["drawn_points"], 103999);
  EXPECT_EQ(image["value_kinds"]["whole"], 4);
  EXPECT_EQ(image["value_kinds"]["empty"], 4);
  // Each point has two values. 4 whole + 4 empty + (2 * 103999 - 4) real make 208002, which is 2 *
  // 104001.
  EXPECT_EQ(image["value_kinds"]["real"], 2 * 103999 - 4);
  // Every step is at least one metre long (curves lengthen it a little).
  const double length = image["length_m"];
  // 103999 drawn points make 103998 steps, hence the lower bound, and 2% is the room allowed for
  // curves.
  EXPECT_GE(length, 103998.0);
  EXPECT_LT(length, 103998.0 * 1.02);
  EXPECT_EQ(image["bounding_box"]["min_y"], 0.0);
}

TEST_F(InspectReport, TextListingNamesCellTypes) {
  const Outcome o = run({"inspect", kTrack});
  ASSERT_EQ(o.status, 0) << o.err;
  // The columns are cell and metres: 1418 * 50 = 70900 and 1394 * 50 = 69700.
  EXPECT_NE(o.out.find("\n  1418     70900  slowdown start"), std::string::npos) << o.out.substr(0, 2000);
  EXPECT_NE(o.out.find("\n  1394     69700  slowdown warning"), std::string::npos);
  const Outcome p = run({"inspect", kProfile});
  ASSERT_EQ(p.status, 0) << p.err;
  for (const std::string& name : kStationNames) EXPECT_NE(p.out.find(name), std::string::npos) << name;
  EXPECT_NE(p.out.find("19:10:00  FIRENZE S.M.N."), std::string::npos);
}

TEST_F(InspectReport, KindOptionOverridesTheName) {
  // The copy's name has no ending that tells its kind, so only --kind can say which decoder to
  // use.
  fs::copy_file(ws() / kProfile, ws() / "header.bin", fs::copy_options::overwrite_existing);
  const Outcome told = run({"inspect", "--json", "--kind", "profile", "header.bin"});
  ASSERT_EQ(told.status, 0) << told.err;
  EXPECT_EQ(json::parse(told.out)["files"][0]["stations"].size(), 16u);

  const Outcome untold = run({"inspect", "header.bin"});
  // Status 2 marks a refused command line, as opposed to status 1 for a file that cannot be read.
  // The message points at --kind.
  EXPECT_EQ(untold.status, 2);
  EXPECT_NE(untold.err.find("--kind"), std::string::npos) << untold.err;
  // An unknown kind name is refused in the same way, even for a file whose name alone is
  // recognised.
  EXPECT_EQ(run({"inspect", "--kind", "picture", kTrack}).status, 2);
}

// One truncated-file case: the source's first keep bytes are written to file, and inspect must
// report offset_text right after "file: ".
struct Refusal {
  const char* label;
  const char* file;
  std::size_t keep;  // bytes kept of the real file
  const char* offset_text;
};

TEST_F(InspectReport, TruncatedFilesAreRefusedWithFileAndOffset) {
  // A track file is a run of 15-byte cells. The full 2081-cell file has 31215 bytes, so keeping
  // 31214 leaves the last cell, at 2080 * 15 = 31200, one byte short.
  const Refusal cases[] = {
      {"track", "cut_1536.dat", 31214, "at offset 31200: expected 15 bytes"},
      {"profile", "cut_1536.sim", 3250, "at offset 3247: expected 4 bytes (number 4 of header entry 86)"},
      {"line image", "cut_linea.dat", 2079963, "at offset 2079962: expected 2 bytes"},
  };
  const std::string sources[] = {kTrack, kProfile, kImage};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string bytes = slurp(ws() / sources[i]);
    // substr keeps only the first keep bytes, so the file ends in the middle of a record.
    std::ofstream(ws() / cases[i].file, std::ios::binary) << bytes.substr(0, cases[i].keep);
    const Outcome o = run({"inspect", cases[i].file});
    EXPECT_EQ(o.status, 1) << cases[i].label;
    EXPECT_EQ(o.out, "") << cases[i].label;
    // rfind(..., 0) == 0 holds only when err begins with the file name followed by the offset
    // text.
    EXPECT_EQ(o.err.rfind(std::string(cases[i].file) + ": " + cases[i].offset_text, 0), 0u) << o.err;
    // The refusal is a single line: one newline in all.
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  }
  const Outcome missing = run({"inspect", "nothing_here.dat"});
  // A missing file is also status 1, and the message names it.
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("nothing_here.dat"), std::string::npos);
}


TEST(Windows1252, TextsBecomeUtf8) {
  // Bytes from 0xA0 up map to the code point of the same number: 0xC0 becomes U+00C0, two bytes in
  // UTF-8.
  EXPECT_EQ(windows1252_to_utf8("CITT\xC0"), "CITT\xC3\x80");
  EXPECT_EQ(windows1252_to_utf8("\x80"), "\xE2\x82\xAC");          // euro sign
  EXPECT_EQ(windows1252_to_utf8("\x92"), "\xE2\x80\x99");          // right single quote
  EXPECT_EQ(windows1252_to_utf8("\x81\x9D"), "\xC2\x81\xC2\x9D");  // undefined bytes kept as controls
  // 0xFF becomes U+00FF, the top of that range.
  EXPECT_EQ(windows1252_to_utf8("\xFF"), "\xC3\xBF");
}

TEST(InspectProfile, NamesAreUtf8InJsonAndStationsStopBelowTheBoards) {
  // A hand-built header: entries 1 and 2 are stations, and 80 and 79 are boards. The stations must
  // end before the entries the boards use.
  ScenarioHeader header{};
  header[1].text = "CITT\xC0 ALTA";
  header[1].byte1 = 12;
  // -3661 s is -(3600 + 60 + 1), printed as "-01:01:01" with the sign in front.
  header[1].number4 = -3661;
  header[2].text = "\x80 STAZIONE";
  header[2].number3 = 500;
  header[80].text = "(GALLERIA)";
  header[79].text = "(PONTE)";
  // dump() followed by parse() checks that the JSON text is valid, which it would not be with raw
  // Windows-1252 bytes.
  const json j = json::parse(profile_json("p.sim", header).dump());
  ASSERT_EQ(j["stations"].size(), 2u);
  EXPECT_EQ(j["stations"][0]["name"], "CITT\xC3\x80 ALTA");
  EXPECT_EQ(j["stations"][0]["time"], "-01:01:01");
  EXPECT_EQ(j["stations"][1]["name"], "\xE2\x82\xAC STAZIONE");
  ASSERT_EQ(j["indication_boards"].size(), 2u);
  // Boards are listed from entry 80 downward, so 79 comes second.
  EXPECT_EQ(j["indication_boards"][1]["entry"], 79);
}


// ---- What inspect states matches the file --------------------------------------

/// The numbers of `text` in order, as they are written there.
std::vector<long long> numbers_in(const std::string& text) {
  std::vector<long long> numbers;
  // Each run of digits gives one number. Signs and decimal points are not read, so "-600" yields
  // 600 and "1.5" yields 1 and 5.
  for (std::size_t i = 0; i < text.size();) {
    if (std::isdigit(static_cast<unsigned char>(text[i]))) {
      std::size_t end = i;
      while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
      // A run of more digits than long long holds makes std::stoll throw std::out_of_range.
      numbers.push_back(std::stoll(text.substr(i, end - i)));
      i = end;
    } else {
      ++i;
    }
  }
  return numbers;
}

// With no newline, find gives npos and substr returns the whole text.
std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

/// Points in a line image, counted from its tags alone.
long long points_from_tags(const std::string& bytes) {
  long long values = 0;
  // Each value begins with a 2-byte little-endian tag. Tag 5 means 10 bytes in all, tag 2 means 4,
  // and any other tag means the tag alone. A trailing single byte is not counted.
  for (std::size_t at = 0; at + 2 <= bytes.size(); ++values) {
    const int tag = static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
    at += tag == 5 ? 10 : (tag == 2 ? 4 : 2);
  }
  // A point has two values, x and y.
  return values / 2;
}

TEST_F(InspectReport, InspectStatesTheRangesOfTheFile) {
  const Outcome image = run({"inspect", kImage});
  ASSERT_EQ(image.status, 0) << image.err;
  const long long points = points_from_tags(slurp(ws() / kImage));
  // For 104001 points the expected line ends "104001 points (0 to 104000), 103999 of them drawn".
  EXPECT_EQ(first_line(image.out), std::string(kImage) + ": line image, " + std::to_string(points) + " points (0 to " +
                                       std::to_string(points - 1) + "), " + std::to_string(points - 2) +
                                       " of them drawn");

  const Outcome track = run({"inspect", kTrack});
  ASSERT_EQ(track.status, 0) << track.err;
  // A track file holds 15 bytes per cell, so its size gives the cell count.
  const long long cells = static_cast<long long>(fs::file_size(ws() / kTrack) / 15);
  // The track summary line must list, in order, the cell count, the first and last cell, and the
  // first and last metre. For 2081 cells: 2081, 0, 2080, 0, 104000.
  EXPECT_EQ(numbers_in(first_line(track.out.substr(track.out.find(": track")))),
            (std::vector<long long>{cells, 0, cells - 1, 0, (cells - 1) * 50}));
  // Every profile's runs cover the cells from 0 to the last, each starting
  // right after the one before, in cells and in metres.
  std::istringstream lines(track.out);
  std::string line;
  // next is the first cell the following run must start at. It is -1 while no profile table is
  // open.
  long long next = -1;
  int profiles = 0;
  while (std::getline(lines, line)) {
    // Any line that is not a run row closes the open table, whose runs must have reached the last
    // cell.
    if (line.rfind("  cells ", 0) != 0) {
      if (next >= 0) {
        EXPECT_EQ(next, cells) << "a profile ends before the last cell";
      }
      next = -1;
      continue;
    }
    const std::vector<long long> n = numbers_in(line);
    ASSERT_GE(n.size(), 4u) << line;
    // The first run row after a gap opens a new profile, which must start at cell 0.
    if (next < 0) {
      next = 0;
      ++profiles;
    }
    EXPECT_EQ(n[0], next) << line;
    EXPECT_GE(n[1], n[0]) << line;
    // n holds the first cell, last cell, first metre and end metre. A run of cells 0 to 17 reads
    // 0, 17, 0, 900, its end metre being (17 + 1) * 50.
    EXPECT_EQ(n[2], n[0] * 50) << line;
    EXPECT_EQ(n[3], (n[1] + 1) * 50) << line;
    next = n[1] + 1;
  }
  // The output may end inside a table, so the last one is checked here as well.
  if (next >= 0) {
    EXPECT_EQ(next, cells);
  }
  // Four profiles are expected, speed_limit and gradient among them.
  EXPECT_EQ(profiles, 4);

  const Outcome profile = run({"inspect", kProfile});
  ASSERT_EQ(profile.status, 0) << profile.err;
  const std::size_t table = profile.out.find("\nstations\n");
  const std::size_t boards = profile.out.find("\nindication boards\n");
  ASSERT_NE(table, std::string::npos);
  ASSERT_NE(boards, std::string::npos);
  // The slice starts at the newline before "stations" and stops at the newline before "indication
  // boards".
  const std::string stations = profile.out.substr(table, boards - table);
  EXPECT_EQ(std::count(stations.begin(), stations.end(), '\n'), 3 + 16) << stations;  // blank, title, heading
  const std::string board_lines = profile.out.substr(boards);
  // Everything after the board title counts: the title's newline, the heading, then one line per
  // board. This also means nothing follows the boards.
  EXPECT_EQ(std::count(board_lines.begin(), board_lines.end(), '\n'), 2 + 3) << board_lines;
}


TEST_F(InspectReport, InspectAndPlotReadOnlyRegularFilesAndNoMoreThanTheirKindHolds) {
  copy_scenario(ws(), "fifo");
  fs::remove(ws() / "fifo_1.dat");
  ASSERT_EQ(::mkfifo((ws() / "fifo_1.dat").c_str(), 0644), 0);  // no writer: must not wait for one
  fs::create_directory(ws() / "folder.sim");
  std::ofstream(ws() / "huge.dat").close();
  // 2^40 is 1099511627776 bytes. resize_file makes it without writing data, so only the size check
  // can refuse it.
  fs::resize_file(ws() / "huge.dat", std::uintmax_t{1} << 40);  // sparse
  std::ofstream(ws() / "big_linea.dat").close();
  // 2 * 1007001 * 10 + 1 = 20140021, one byte above the 20140020 the largest line image holds.
  fs::resize_file(ws() / "big_linea.dat", 2 * 1007001 * 10 + 1);
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"inspect", "--kind", "track", "/dev/zero"},
       "cannot read '/dev/zero': is not a regular file (a character device)"},
      {{"inspect", "fifo_1.dat"}, "cannot read 'fifo_1.dat': is not a regular file (a FIFO)"},
      {{"inspect", "folder.sim"}, "cannot read 'folder.sim': is a directory"},
      {{"inspect", "huge.dat"},
       "cannot read 'huge.dat': holds 1099511627776 bytes, more than the 302115 bytes of the largest track file"},
      {{"inspect", "big_linea.dat"},
       "cannot read 'big_linea.dat': holds 20140021 bytes, more than the 20140020 bytes of the largest line-image "
       "file"},
  };
  for (const Case& c : cases) {
    // The trace names the file argument of the case that fails.
    SCOPED_TRACE(c.args.back());
    const Outcome o = run(c.args);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    // The whole error output must be this single line.
    EXPECT_EQ(o.err, c.err + "\n");
  }
  // plot builds the path ./fifo_1.dat from the scenario name and number, and it refuses the FIFO
  // in the same way.
  const Outcome plot = run({"plot", "fifo", "1"});
  EXPECT_EQ(plot.status, 1);
  EXPECT_EQ(plot.err, "cannot read './fifo_1.dat': is not a regular file (a FIFO)\n");
}


TEST_F(InspectReport, InspectShowsTheControlCharactersOfATextEscaped) {
  // The profile is decoded, changed and encoded again, so everything except the three texts comes
  // from the real file.
  ScenarioHeader header = decode_profile(slurp(ws() / kProfile), kProfile);
  header[1].text = "FIRENZE\x1b]0;owned\x07";
  header[2].text = "\x1b[2J\x1b[HRIFREDI\x9d\x7f\ttab";
  header[80].text = "(VIADOTTO)\r(FALSO)";
  std::ofstream(ws() / "ctl.sim", std::ios::binary) << encode_profile(header);
  const Outcome o = run({"inspect", "ctl.sim"});
  ASSERT_EQ(o.status, 0) << o.err;
  // No C0 control byte may reach the terminal, except the line ends of the listing itself.
  EXPECT_EQ(std::count_if(o.out.begin(), o.out.end(),
                          [](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\n'; }),
            0);
  // 0x9D as UTF-8 would be the bytes C2 9D. Their absence shows the C1 range is escaped too.
  EXPECT_EQ(o.out.find("\xc2\x9d"), std::string::npos) << "no C1 control either";
  EXPECT_NE(o.out.find("FIRENZE\\x1b]0;owned\\x07"), std::string::npos) << o.out;
  // Tab, DEL and the single byte 0x9D all appear as \xNN, the same form as ESC.
  EXPECT_NE(o.out.find("\\x1b[2J\\x1b[HRIFREDI\\x9d\\x7f\\x09tab"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("(VIADOTTO)\\x0d(FALSO)"), std::string::npos) << o.out;
  // JSON keeps the text exact: its own escapes already make it safe.
  const Outcome j = run({"inspect", "--json", "ctl.sim"});
  ASSERT_EQ(j.status, 0) << j.err;
  // The JSON string holds the original control bytes, which come back unchanged when the JSON is
  // parsed.
  EXPECT_EQ(json::parse(j.out)["files"][0]["stations"][0]["name"], "FIRENZE\x1b]0;owned\x07");
}

}  // namespace
}  // namespace sb
