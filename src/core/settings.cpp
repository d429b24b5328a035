/*
 * Holds the player's settings as one JSON map and stores them as key=JSON lines under a [settings]
 * header. The defaults act as the schema: they fix which keys exist and, by the type of each
 * default, which values fit. Values from the file and from callers both pass through normalise(),
 * so they obey the same rules. An accepted change is saved and then announced. Damage found by
 * load() is remembered, so that the next save first moves the old file aside.
 */
#include "core/settings.hpp"
#include "core/strings.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

#include "core/log.hpp"
#include "core/paths.hpp"

namespace tw {

namespace {

enum class Kind { Bool, Real, Int, Text, Map };

Kind kind_of(const Json& def) {
  if (def.is_boolean()) return Kind::Bool;
  // Floats must be tested before the general number check, which they also pass.
  if (def.is_number_float()) return Kind::Real;
  if (def.is_number()) return Kind::Int;
  if (def.is_string()) return Kind::Text;
  return Kind::Map;
}

}  // namespace

const Json& Settings::defaults() {
  static const Json d = [] {
    Json j = Json::object();
    j["music_on"] = true;
    j["sfx_on"] = true;
    j["music_volume"] = 0.7;
    j["sfx_volume"] = 0.8;
    j["ambience_volume"] = 0.6;
    j["vibration"] = true;
    // The decimal point matters: a plain 1 would make kind_of() treat the scale as an Int.
    j["ui_scale"] = 1.0;
    j["high_contrast"] = false;
    j["reduced_motion"] = false;
    j["control_mode"] = "joystick";
    j["hud_collapsed"] = false;
    j["tutorial_step"] = int64_t{0};
    j["tutorial_done"] = false;
    j["show_partner_room"] = true;
    j["last_email"] = "";
    j["hints_seen"] = Json::object();
    return j;
  }();
  return d;
}

const std::vector<std::string>& Settings::keys() {
  static const std::vector<std::string> k = [] {
    std::vector<std::string> out;
    for (auto it = defaults().begin(); it != defaults().end(); ++it) out.push_back(it.key());
    return out;
  }();
  return k;
}

// Touches no file; the defaults stand until load() is called.
Settings::Settings(std::string folder, std::string profile, bool mobile)
    : _path((std::filesystem::path(folder) / ("settings_" + profile + ".cfg")).string()),
      _mobile(mobile),
      _values(defaults()) {}

bool Settings::is_audio_key(const std::string& key) {
  return key == "music_on" || key == "music_volume" || key == "sfx_on" || key == "sfx_volume" ||
         key == "ambience_volume";
}

// Returns the value fitted to the key's rules, or null when the key is unknown or the value is
// refused. Out-of-range numbers are fitted, not refused: a volume of 1.7 becomes 1.0, while the
// text "0.5" is refused for its type.
Json Settings::normalise(const std::string& key, const Json& value) {
  const Json& def = jget(defaults(), key);
  if (def.is_null()) return Json();
  switch (kind_of(def)) {
    case Kind::Bool:
      return value.is_boolean() ? value : Json();
    case Kind::Real: {
      if (!value.is_number()) return Json();
      double v = value.get<double>();
      if (!std::isfinite(v)) return Json();
      // Volumes are fractions of full; the panel never offers a scale outside 0.85-1.4.
      if (key == "ui_scale") return std::clamp(v, 0.85, 1.4);
      return std::clamp(v, 0.0, 1.0);
    }
    case Kind::Int: {
      if (!value.is_number()) return Json();
      double v = value.get<double>();
      if (!std::isfinite(v)) return Json();
      // Negative whole numbers are raised to 0.
      return std::max<int64_t>(0, to_int(value));
    }
    case Kind::Text: {
      if (!value.is_string()) return Json();
      if (key == "control_mode") {
        std::string m = value.get<std::string>();
        return (m == "joystick" || m == "tap") ? value : Json();
      }
      return value;
    }
    case Kind::Map: {
      if (!value.is_object()) return Json();
      // Entries that are not finite numbers are dropped one by one; the rest of the map is kept.
      Json out = Json::object();
      for (auto it = value.begin(); it != value.end(); ++it)
        if (it.value().is_number() && std::isfinite(it.value().get<double>()))
          out[it.key()] = it.value().get<double>();
      return out;
    }
  }
  return Json();
}

void Settings::load() {
  _values = defaults();
  _corrupt = false;
  std::string text;
  std::error_code ec;
  // A file that is not there is no damage: the defaults stand and loaded still fires.
  if (!std::filesystem::exists(_path, ec)) {
    loaded.emit();
    return;
  }
  if (!read_text_file(_path, text)) {
    log::warn("Cannot read the settings file: " + _path);
    _corrupt = true;
    loaded.emit();
    return;
  }

  std::string section;
  bool saw_section = false;
  size_t pos = 0;
  // A last line without a newline is still read, because pos moves past the end only after that
  // line is taken.
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    std::string line = ascii_trim(text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos));
    pos = nl == std::string::npos ? text.size() + 1 : nl + 1;
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[') {
      // A lone "[" is caught here too, so the length minus 2 below cannot wrap around. After a
      // broken header the previous section stays in force.
      if (line.back() != ']') {
        _corrupt = true;
        continue;
      }
      section = ascii_trim(line.substr(1, line.size() - 2));
      if (section == "settings") saw_section = true;
      continue;
    }
    if (section != "settings") continue;
    // The first '=' splits the line, so a text value may contain more of them.
    size_t eq = line.find('=');
    if (eq == std::string::npos) {
      _corrupt = true;
      continue;
    }
    std::string key = ascii_trim(line.substr(0, eq));
    if (jget(defaults(), key).is_null()) continue;  // another version's key
    Json parsed;
    if (!parse_json(ascii_trim(line.substr(eq + 1)), parsed)) {
      _corrupt = true;
      continue;
    }
    Json fit = normalise(key, parsed);
    // A refused value marks the file as damaged, but the key keeps its default and reading goes
    // on.
    if (fit.is_null()) {
      _corrupt = true;
      continue;
    }
    _values[key] = fit;
  }
  // Text with no [settings] header counts as damage, while a blank file does not.
  if (!saw_section && !ascii_trim(text).empty()) _corrupt = true;
  if (_corrupt) log::warn("Settings file is damaged; using defaults where it cannot be read: " + _path);
  loaded.emit();
}

Json Settings::get_value(const std::string& key) const {
  if (jhas(_values, key)) return _values[key];
  return jget(defaults(), key);
}

bool Settings::set_value(const std::string& key, const Json& value) {
  if (jget(defaults(), key).is_null()) {
    log::warn("Unknown setting: " + key);
    return false;
  }
  Json fit = normalise(key, value);
  if (fit.is_null()) {
    log::warn("Setting " + key + " refused the value " + value.dump());
    return false;
  }
  // False also means "already so". The comparison uses the fitted value, so asking for a scale of
  // 2.0 when 1.4 is stored neither writes the file nor emits changed.
  if (jget(_values, key) == fit) return false;
  _values[key] = fit;
  // The result of save() is not passed on: the new value holds in memory and listeners hear of it
  // even when writing fails.
  save();
  changed.emit(key);
  return true;
}

bool Settings::get_bool(const std::string& key) const {
  return to_bool(get_value(key), to_bool(jget(defaults(), key)));
}
double Settings::get_real(const std::string& key) const {
  return to_num(get_value(key), to_num(jget(defaults(), key)));
}
int64_t Settings::get_int(const std::string& key) const {
  return to_int(get_value(key), to_int(jget(defaults(), key)));
}
std::string Settings::get_text(const std::string& key) const {
  return to_str(get_value(key), to_str(jget(defaults(), key)));
}

double Settings::ui_scale() const { return std::clamp(get_real("ui_scale"), 0.85, 1.4); }

void Settings::vibrate(int ms) const {
  if (!_mobile || !get_bool("vibration") || !_vibrator || ms <= 0) return;
  _vibrator(ms);
}

// A hint with no recorded time is due. With every_hours 24, one marked at 1000 is due again from
// 87400.
bool Settings::hint_due(const std::string& key, double every_hours, double now_unix) const {
  const Json& seen = jget(jobj(_values, "hints_seen"), key);
  if (!seen.is_number()) return true;
  return now_unix - seen.get<double>() >= every_hours * 3600.0;
}

void Settings::mark_hint(const std::string& key, double now_unix) {
  // Works on a copy, because set_value() compares against the stored map. Editing that map in
  // place would look like no change, and the hint would not be saved.
  Json hints = jobj(_values, "hints_seen");
  hints[key] = now_unix;
  set_value("hints_seen", hints);
}

bool Settings::save() {
  std::string text = "; Tansywick player settings\n[settings]\n";
  // dump() writes each value as JSON, so text is quoted and load() can parse it back.
  for (const auto& k : keys()) text += k + "=" + get_value(k).dump() + "\n";
  if (_corrupt) {
    // Keep what could not be read beside the new file instead of overwriting it.
    std::error_code ec;
    std::filesystem::rename(_path, _path + ".bad", ec);
    // If the rename failed but the file still exists, saving stops so that its content survives.
    // If there is no file, nothing needs keeping and the write goes ahead.
    if (ec && std::filesystem::exists(_path, ec)) {
      log::warn("Cannot set the damaged settings file aside, so it is left as it is: " + _path);
      return false;
    }
    // Cleared so that the next save does not move the good file over the one set aside.
    _corrupt = false;
  }
  if (!write_text_file_atomic(_path, text)) {
    log::warn("Cannot save the settings file: " + _path);
    return false;
  }
  return true;
}

}  // namespace tw
