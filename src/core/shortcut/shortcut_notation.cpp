/*
 * Turns shortcut text into a KeyCombination, and a combination back into readable text.
 * parse_shortcut splits on '+' and lets a lone token stand untrimmed. Otherwise it trims each
 * token, maps modifier names to flags through apply_modifier and maps the single main key to its
 * canonical name through canonical_key. lone_key_refusal reuses that parse to turn down
 * non-function keys that have no modifier, and describe writes a combination out with its
 * modifiers in a fixed order.
 */
#include "core/shortcut/shortcut_notation.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <unordered_map>
#include <vector>

namespace kitbench {

namespace {

// Lower-cases byte by byte through std::tolower; the unsigned char cast keeps bytes above 127, as
// in UTF-8 text, out of the negative values tolower must not receive.
std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string_view trim(std::string_view text) {
  const auto is_space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

// Applies a modifier token to `combination`; false when the token is no modifier.
bool apply_modifier(const std::string& token, KeyCombination& combination) {
  // Pointers to members let one table set any of the four flags. Several spellings share a flag,
  // so "cmdorctrl" sets ctrl and "cmd" sets super here, and a repeated modifier just sets the same
  // flag again.
  static const std::unordered_map<std::string, bool KeyCombination::*> kModifiers = {
      {"alt", &KeyCombination::alt},
      {"option", &KeyCombination::alt},
      {"ctrl", &KeyCombination::ctrl},
      {"control", &KeyCombination::ctrl},
      {"cmdorctrl", &KeyCombination::ctrl},
      {"cmdorcontrol", &KeyCombination::ctrl},
      {"commandorctrl", &KeyCombination::ctrl},
      {"commandorcontrol", &KeyCombination::ctrl},
      {"shift", &KeyCombination::shift},
      {"super", &KeyCombination::super},
      {"cmd", &KeyCombination::super},
      {"command", &KeyCombination::super},
  };
  const auto found = kModifiers.find(token);
  if (found == kModifiers.end()) return false;
  combination.*(found->second) = true;
  return true;
}

// The canonical name of a main key token (already lower case), or nullopt when unknown.
std::optional<std::string> canonical_key(const std::string& token) {
  // Single letters and digits are their own names; the caller has already lowered the token, so
  // "K" arrives as "k".
  if (token.size() == 1 && (std::islower(static_cast<unsigned char>(token[0])) ||
                            std::isdigit(static_cast<unsigned char>(token[0])))) {
    return token;
  }
  // Web-style codes lose their prefix: "keyk" becomes "k" and "digit7" becomes "7".
  if (token.size() == 4 && token.starts_with("key") &&
      std::islower(static_cast<unsigned char>(token[3]))) {
    return token.substr(3);
  }
  if (token.size() == 6 && token.starts_with("digit") &&
      std::isdigit(static_cast<unsigned char>(token[5]))) {
    return token.substr(5);
  }
  // Function keys f1 to f24: the part after "f" must be all digits with no leading zero, so "f0"
  // and "f05" fail and "f25" fails the bound; at most two digits keeps stoi far from overflow.
  if (token.size() >= 2 && token.size() <= 3 && token[0] == 'f') {
    const std::string number = token.substr(1);
    if (std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
        number[0] != '0' && std::stoi(number) <= 24) {
      return token;
    }
  }
  // Named keys and punctuation, with several spellings each mapped to one canonical name; a token
  // not in this table is unknown.
  static const std::unordered_map<std::string, std::string> kNamed = {
      {"space", "space"},
      {"up", "up"},
      {"down", "down"},
      {"left", "left"},
      {"right", "right"},
      {"arrowup", "up"},
      {"arrowdown", "down"},
      {"arrowleft", "left"},
      {"arrowright", "right"},
      {"enter", "enter"},
      {"return", "enter"},
      {"tab", "tab"},
      {"escape", "escape"},
      {"esc", "escape"},
      {"backspace", "backspace"},
      {"delete", "delete"},
      {"del", "delete"},
      {"insert", "insert"},
      {"home", "home"},
      {"end", "end"},
      {"pageup", "pageup"},
      {"pagedown", "pagedown"},
      {"printscreen", "printscreen"},
      {"pause", "pause"},
      {",", "comma"},
      {"comma", "comma"},
      {".", "period"},
      {"period", "period"},
      {"-", "minus"},
      {"minus", "minus"},
      {"=", "equal"},
      {"equal", "equal"},
      {";", "semicolon"},
      {"semicolon", "semicolon"},
      {"'", "quote"},
      {"quote", "quote"},
      {"`", "backquote"},
      {"backquote", "backquote"},
      {"/", "slash"},
      {"slash", "slash"},
      {"\\", "backslash"},
      {"backslash", "backslash"},
      {"[", "bracketleft"},
      {"bracketleft", "bracketleft"},
      {"]", "bracketright"},
      {"bracketright", "bracketright"},
  };
  const auto found = kNamed.find(token);
  if (found == kNamed.end()) return std::nullopt;
  return found->second;
}

std::string unrecognised(std::string_view token) {
  return "Couldn't recognize \"" + std::string(token) +
         "\" as a valid key for hotkey, if you feel like it should be, please report this key";
}

std::string invalid_format(std::string_view notation) {
  return "Invalid hotkey format: \"" + std::string(notation) +
         "\", an hotkey should have the modifiers first and only one main key, for example: "
         "\"Shift + Alt + K\"";
}

}  // namespace

std::variant<KeyCombination, std::string> parse_shortcut(std::string_view notation) {
  std::vector<std::string_view> tokens;
  // Splits on every '+' and keeps empty pieces: "alt++k" gives "alt", "" and "k", and "+" alone
  // gives two empty tokens, which the loop below then refuses.
  for (std::size_t start = 0;;) {
    const std::size_t plus = notation.find('+', start);
    tokens.push_back(notation.substr(start, plus == std::string_view::npos ? plus : plus - start));
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  KeyCombination combination;
  if (tokens.size() == 1) {
    // A lone token is taken as it stands, so " f5" is not the key f5.
    const auto key = canonical_key(lower(tokens[0]));
    if (!key) return unrecognised(tokens[0]);
    combination.key = *key;
    return combination;
  }
  for (const std::string_view raw : tokens) {
    const std::string_view token = trim(raw);
    if (token.empty()) return "Found empty token while parsing hotkey: " + std::string(notation);
    // A token after the main key is refused, so "k+alt" fails here instead of turning alt on.
    if (!combination.key.empty()) return invalid_format(notation);
    const std::string name = lower(token);
    if (apply_modifier(name, combination)) continue;
    const auto key = canonical_key(name);
    if (!key) return unrecognised(token);
    combination.key = *key;
  }
  // A notation of modifiers only, such as "ctrl+shift", leaves the key empty.
  if (combination.key.empty()) return invalid_format(notation);
  return combination;
}

std::optional<std::string> lone_key_refusal(std::string_view notation) {
  const auto parsed = parse_shortcut(notation);
  const auto* combination = std::get_if<KeyCombination>(&parsed);
  if (!combination || combination->ctrl || combination->alt || combination->shift ||
      combination->super) {
    return std::nullopt;
  }
  const std::string& key = combination->key;
  if (key.size() >= 2 && key[0] == 'f' && std::isdigit(static_cast<unsigned char>(key[1]))) {
    return std::nullopt;  // f1 to f24, the only keys a parsed notation starts with "f" + digit
  }
  // The message quotes the notation as the user wrote it, not its canonical form.
  return "快捷键注册失败：单独一个按键不能作为全局快捷键，否则所有程序都收不到这个键；请加上 "
         "Ctrl、Alt、Shift 或 Super（只有功能键可以单独使用）：" +
         std::string(notation);
}

// Modifiers always come out in the order Ctrl, Alt, Shift, Super, whatever order the notation
// used; only the key's first byte is upper-cased, so "pageup" reads "Pageup".
std::string describe(const KeyCombination& combination) {
  std::string text;
  if (combination.ctrl) text += "Ctrl+";
  if (combination.alt) text += "Alt+";
  if (combination.shift) text += "Shift+";
  if (combination.super) text += "Super+";
  std::string key = combination.key;
  if (!key.empty()) key[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
  return text + key;
}

}  // namespace kitbench
