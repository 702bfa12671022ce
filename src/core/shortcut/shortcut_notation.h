#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace kitbench {

// A key combination: modifiers and one main key, the key by its canonical lower-case name
// ("a", "7", "f5", "space", "up", "enter", "comma", …).
struct KeyCombination {
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  bool super = false;
  std::string key;

  bool operator==(const KeyCombination&) const = default;
};

// Reads shortcut notation ("alt+shift+space", "Ctrl + Alt + K", "f5"): case-insensitive, tokens
// trimmed when there are several, modifiers first and exactly one main key last. Answers the
// combination or the error description.
std::variant<KeyCombination, std::string> parse_shortcut(std::string_view notation);

// The refusal of a notation that names one key without any modifier, unless that key is a
// function key: as a global shortcut such a key would no longer reach any program (a plain S
// would type an S nowhere). nullopt for every other notation, malformed ones included: their
// registration says what is wrong with them.
std::optional<std::string> lone_key_refusal(std::string_view notation);

// A readable description such as "Ctrl+Alt+K", for messages.
std::string describe(const KeyCombination& combination);

}  // namespace kitbench
