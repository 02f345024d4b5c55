/*
 * Drives one build: it parses the descriptions into the model, completes the signalling, stamps
 * the format and competition codes and, in memorizza_percorso, writes the binary files.
 * build_scenario is the part shared with views that stop before writing.
 */
#include "compiler/compile_step.h"

#include "compiler/competition_codes.h"
#include "compiler/description_parser.h"
#include "compiler/signalling_post_pass.h"
#include "format/binary_files.h"
#include "model/fatal_error.h"

namespace sb {

MemoryFolder descriptions_in_memory(const ScenarioIdentity& identity, std::string_view line_text,
                                    std::string_view train_text) {
  MemoryFolder folder;
  folder.replace(identity.line_description_file(), line_text);
  folder.replace(identity.train_description_file(), train_text);
  return folder;
}

void stamp_scenario(ScenarioModel& model) {
  HeaderEntry& line_entry = model.header[kLineEntry];
  TrackCell& first_cell = model.cell(1);
  // Both format places are checked before either stamp is written, so a taken place stops the
  // build with neither format stamp set.
  if (line_entry.word1 != 0 || first_cell.word1 != 0) errore("1250");
  line_entry.word1 = kProfileFormatStamp;
  first_cell.word1 = kTrackFormatStamp;
  if (line_entry.number4 != 0 || first_cell.word2 != 0) errore("1251");
  line_entry.number4 = codice_gara_st(model);
  first_cell.word2 = codice_gara_og(model);
}

void build_scenario(ScenarioModel& model, std::int32_t j, Folder& folder, BuildRecord record) {
  model.compile_flag = j;
  model.error_code = 0;
  // The flags are reset and the header cleared so that nothing from an earlier build in the same
  // model carries over.
  model.header.fill(HeaderEntry{});
  memorizza_dati(model, folder, record);
  if (!model.has_track()) return;  // nothing to pass over or stamp
  if (record.provenance != nullptr) {
    // The track is copied before the post-pass so credit_post_pass can tell which cells the pass
    // changed and credit them to it.
    const std::vector<TrackCell> before = model.track;
    signalling_post_pass(model);
    credit_post_pass(before, model, *record.provenance);
  } else {
    signalling_post_pass(model);
  }
  stamp_scenario(model);
}

void memorizza_percorso(ScenarioModel& model, std::int32_t j, Folder& folder, Provenance* provenance) {
  memorizza_percorso(model, j, folder, BuildRecord{provenance, nullptr});
}

void memorizza_percorso(ScenarioModel& model, std::int32_t j, Folder& folder, BuildRecord record) {
  build_scenario(model, j, folder, record);
  if (model.has_track()) write_binary_files(model, folder);
}

}  // namespace sb
