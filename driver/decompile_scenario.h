#pragma once
// The decompile command's run: the three binary files of a scenario read from
// disk, decompiled and verified in memory, and the two descriptions written
// together, never over an author's own without being told to.

#include <filesystem>
#include <functional>

#include "model/scenario_identity.h"
#include "views/decompile_report.h"

namespace sb {

struct DecompileRequest {
  ScenarioIdentity identity;            ///< must already be valid file-name parts
  std::filesystem::path dir = ".";      ///< holds the three binary files
  std::filesystem::path out_dir = ".";  ///< receives the two descriptions
  bool force = false;                   ///< replace descriptions already there
  /// Called once when another run holds the output folder and this one waits for it.
  std::function<void()> waiting;
};

struct DecompileResult {
  int exit_status = 0;  ///< 0 written; 1 refused or unreadable; 2 usage
  DecompileReport report;
  std::string usage_error;  ///< set with status 2
};

/// Reads DIR/NAME_linea.dat, DIR/NAME_NUMBER.sim and DIR/NAME_NUMBER.dat,
/// decompiles them (the texts are verified to compile back to the same bytes)
/// and writes OUT/NAME_linea.txt and OUT/NAME_NUMBER-.txt as one set: both or
/// neither. Writes nothing when a description is already there without
/// `force`, when the files cannot be read or decoded, or when the decompiler
/// refuses them; the report then says why in one line.
DecompileResult decompile_scenario(const DecompileRequest& request);

}  // namespace sb
