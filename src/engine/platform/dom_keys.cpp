/*
 * Turns a browser key code into a Key through one hash table, filled on the first call and only
 * read after that.
 */
#include "engine/platform/dom_keys.hpp"

#include <unordered_map>

namespace tw::platform {

Key key_from_dom_code(const std::string& code) {
  // A function-local static runs this lambda once, and the language makes that first run
  // thread-safe. Later calls cost one lookup.
  static const std::unordered_map<std::string, Key> table = [] {
    std::unordered_map<std::string, Key> t;
    // Counts on Key::A to Key::Z being consecutive and in order: i = 2 pairs "KeyC" with Key::A +
    // 2. The digits and function keys below need the same of their ranges.
    for (int i = 0; i < 26; ++i) t[std::string("Key") + char('A' + i)] = Key(int(Key::A) + i);
    for (int i = 0; i < 10; ++i) t[std::string("Digit") + char('0' + i)] = Key(int(Key::Num0) + i);
    // Function key names start at 1, so i = 0 gives "F1" and i = 11 gives "F12".
    for (int i = 0; i < 12; ++i) t["F" + std::to_string(i + 1)] = Key(int(Key::F1) + i);
    const std::pair<const char*, Key> named[] = {
        {"ArrowLeft", Key::Left},         {"ArrowRight", Key::Right},         {"ArrowUp", Key::Up},
        {"ArrowDown", Key::Down},         {"Space", Key::Space},              {"Enter", Key::Enter},
        {"NumpadEnter", Key::KpEnter},    {"Escape", Key::Escape},            {"Tab", Key::Tab},
        {"Backspace", Key::Backspace},    {"Delete", Key::Delete},            {"Insert", Key::Insert},
        {"Home", Key::Home},              {"End", Key::End},                  {"PageUp", Key::PageUp},
        {"PageDown", Key::PageDown},      {"ShiftLeft", Key::LeftShift},      {"ShiftRight", Key::RightShift},
        {"ControlLeft", Key::LeftCtrl},   {"ControlRight", Key::RightCtrl},   {"AltLeft", Key::LeftAlt},
        {"AltRight", Key::RightAlt},      {"MetaLeft", Key::LeftMeta},        {"MetaRight", Key::RightMeta},
        {"OSLeft", Key::LeftMeta},        {"OSRight", Key::RightMeta},        {"Minus", Key::Minus},
        {"Equal", Key::Equals},           {"BracketLeft", Key::LeftBracket},  {"BracketRight", Key::RightBracket},
        {"Backslash", Key::Backslash},    {"Semicolon", Key::Semicolon},      {"Quote", Key::Apostrophe},
        {"Backquote", Key::Grave},        {"Comma", Key::Comma},              {"Period", Key::Period},
        {"Slash", Key::Slash},
    };
    // Several names may share a key: "MetaLeft" and "OSLeft" both give Key::LeftMeta.
    for (const auto& [name, key] : named) t[name] = key;
    return t;
  }();
  // The match is exact and case-sensitive, and find() leaves the table unchanged for an unknown
  // code.
  auto it = table.find(code);
  return it == table.end() ? Key::None : it->second;
}

}  // namespace tw::platform
