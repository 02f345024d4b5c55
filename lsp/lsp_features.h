#pragma once
// The answers of the language server that read a description's text and the
// last build of its pair: inlay hints, quick fixes, go to definition, semantic
// tokens and formatting, as protocol objects. Positions in UTF-16 code units.

#include <filesystem>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "lsp/lsp_analysis.h"
#include "lsp/lsp_documents.h"

namespace sb {

/// One open description as a request sees it: its text now, which
/// description it is, and the last check of its pair (of this very text).
struct LspDocumentView {
  const DescriptionBytes& text;
  DescriptionFile role = DescriptionFile::kNone;
  const DescriptionAnalysis& analysis;
  /// The URI of a file of the pair, open in the editor or not.
  std::function<std::string(const std::filesystem::path&)> uri_of;
};

/// The legend the server announces in `initialize`: token types, no modifiers.
nlohmann::json semantic_tokens_legend();
/// `textDocument/semanticTokens/full` and `/range`: the words of lines
/// `first_line` to `last_line` (0-based), as relative five-number groups.
nlohmann::json semantic_tokens(const DescriptionBytes& text, DescriptionFile role, int first_line = 0,
                               int last_line = (1 << 30) - 1);

/// `textDocument/inlayHint` for lines `first_line` to `last_line` (0-based, inclusive).
nlohmann::json inlay_hints(const LspDocumentView& view, int first_line, int last_line);

/// `textDocument/codeAction`: the fixes of the diagnostics on lines
/// `first_line` to `last_line` (0-based), each a quick fix with its edit.
nlohmann::json code_actions(const LspDocumentView& view, int first_line, int last_line);

/// `textDocument/definition` at a line and byte column (1-based): the lines a
/// diagnostic of this line names in its notes, else the line that placed what
/// occupies the cell of the position under the cursor; null for none.
nlohmann::json definition(const LspDocumentView& view, int line, int column);

/// `textDocument/formatting`: one edit per line whose layout changes, or none
/// when the aligned text would build differently (checked by building both).
nlohmann::json formatting_edits(const LspDocumentView& view);

/// True when two pairs of descriptions build the same: the same three files,
/// the same first fault, the same faults and warnings on the same lines.
bool builds_alike(const std::string& line_a, const std::string& train_a, const std::string& line_b,
                  const std::string& train_b);

}  // namespace sb
