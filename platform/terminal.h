#pragma once
// The platform layer: the waiting window, the message box and the program
// folder. This is the only place that knows the program runs in a terminal.

#include <filesystem>
#include <iosfwd>
#include <string_view>

namespace sb {

/// The two streams a person may be watching.
enum class StandardStream { kOutput, kError };

/// True when the stream is a terminal (not a file or a pipe): only there do
/// colours help rather than litter.
bool is_terminal(StandardStream stream);

/// True when the person asked for no colour: NO_COLOR set and not empty.
bool no_color_requested();

/// What the build needs of the platform it runs on.
class Platform {
 public:
  virtual ~Platform() = default;
  /// Shows the waiting window with its one label, repainted at once.
  virtual void show_window(std::string_view caption) = 0;
  /// Shows a fatal message; the caller then ends the run with status 1.
  virtual void message_box(std::string_view text) = 0;
  /// One line of warning or failure for the person who ran the build.
  virtual void report(std::string_view line) = 0;
  /// The folder that holds the running program.
  virtual std::filesystem::path program_folder() const = 0;
};

/// The terminal: the window is a line on standard error, and so is the box.
class TerminalPlatform : public Platform {
 public:
  explicit TerminalPlatform(std::ostream& err) : err_(err) {}
  void show_window(std::string_view caption) override;
  void message_box(std::string_view text) override;
  void report(std::string_view line) override;
  std::filesystem::path program_folder() const override;

 private:
  std::ostream& err_;
};

}  // namespace sb
