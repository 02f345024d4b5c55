/*
 * Checks one name component against Windows naming rules and returns the reason as text, or an
 * empty string when the name passes; an empty name, `.` and `..` always pass. Reserved device
 * names are matched without regard to case on the part before the first dot, with trailing spaces
 * dropped.
 */
#include "platform/windows_names.h"

#include <array>
#include <cctype>

namespace sb {
namespace {

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

/// CON, PRN, AUX, NUL, COM1-9 and LPT1-9 (also as `COM¹`, `COM²`, `COM³`),
/// whatever follows them after a dot: `NUL.txt` is the device too.
bool is_device_name(std::string_view name) {
  // With no dot, find returns npos and substr keeps the whole name; after the spaces are dropped,
  // "nul " becomes "NUL".
  std::string base = upper(name.substr(0, name.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  static constexpr std::array<std::string_view, 4> kDevices = {"CON", "PRN", "AUX", "NUL"};
  for (std::string_view device : kDevices) {
    if (base == device) return true;
  }
  // Fewer than four bytes cannot be COMx or LPTx, so "COM" alone is allowed.
  if (base.size() < 4 || (base.compare(0, 3, "COM") != 0 && base.compare(0, 3, "LPT") != 0)) return false;
  const std::string_view digit = std::string_view(base).substr(3);
  return (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9') || digit == "\xC2\xB9" || digit == "\xC2\xB2" ||
         digit == "\xC2\xB3";
}

}  // namespace

std::string windows_name_fault(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return "";
  if (is_device_name(name)) return "is a name Windows keeps for a device";
  if (name.back() == '.' || name.back() == ' ') return "ends with a dot or a space, which Windows drops from a file name";
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 32 || std::string_view("<>:\"|?*").find(c) != std::string_view::npos) {
      return "holds a character Windows does not allow in a file name";
    }
  }
  return "";
}

}  // namespace sb
