#pragma once
// The scenario identity and the file names it forms.

#include <string>

namespace sb {

/// Line name and train number: they form every file name and the key of the
/// competition codes.
struct ScenarioIdentity {
  std::string line_name;
  std::string train_number;

  std::string line_description_file() const { return line_name + "_linea.txt"; }
  std::string train_description_file() const { return line_name + "_" + train_number + "-.txt"; }
  std::string notes_file() const { return line_name + "_" + train_number + "_note.txt"; }
  std::string slowdown_order_file() const { return line_name + "_" + train_number + "_rallentamenti.txt"; }
  std::string train_card_file() const { return line_name + "_" + train_number + "_scheda_treno.txt"; }
  std::string line_image_file() const { return line_name + "_linea.dat"; }
  std::string profile_file() const { return line_name + "_" + train_number + ".sim"; }
  std::string track_file() const { return line_name + "_" + train_number + ".dat"; }
};

/// The scenario this program carries inside itself.
inline ScenarioIdentity embedded_identity() { return {"Firenze_Bologna", "1536"}; }

}  // namespace sb
