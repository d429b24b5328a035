#pragma once
// The player's own preferences on this device and profile, kept in settings_<profile>.cfg in the
// per-user data folder. Every read has a default; every change rewrites the whole file.
#include <functional>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "core/signal.hpp"

namespace tw {

class Settings {
 public:
  // The keys and their defaults, in file order.
  static const Json& defaults();
  static const std::vector<std::string>& keys();

  // folder: where the file lives (usually user_data_dir()); profile: the Config profile letter.
  Settings(std::string folder, std::string profile, bool mobile = false);

  // Reads the profile's file (defaults for whatever it lacks), then applies every key once.
  // A corrupt file leaves defaults and a warning; it is set aside as <file>.bad before the
  // first save, so nothing in it is lost.
  void load();

  // The held value, else the key's default, else null.
  Json get_value(const std::string& key) const;
  // Stores, saves, applies and announces a change. Unknown keys and values of the wrong type
  // are refused (false, with a warning); numbers are clamped to their range. Answers whether
  // the held value changed.
  bool set_value(const std::string& key, const Json& value);

  // Typed reads of get_value with the key's default.
  bool get_bool(const std::string& key) const;
  double get_real(const std::string& key) const;
  int64_t get_int(const std::string& key) const;
  std::string get_text(const std::string& key) const;

  bool reduced_motion() const { return get_bool("reduced_motion"); }
  // ui_scale as the interface applies it.
  double ui_scale() const;
  // Vibrates for ms milliseconds on a handheld when "vibration" is on; else nothing.
  void vibrate(int ms = 20) const;

  // Keyed advice hints: whether `key` was last shown at least `every_hours` ago (or never),
  // and recording it as shown at `now_unix` (this writes the file).
  bool hint_due(const std::string& key, double every_hours, double now_unix) const;
  void mark_hint(const std::string& key, double now_unix);

  // The platform's vibrator (handhelds only).
  void set_vibrator(std::function<void(int)> fn) { _vibrator = std::move(fn); }

  const std::string& file_path() const { return _path; }
  bool loaded_corrupt() const { return _corrupt; }

  // A key whose held value changed (after it was saved).
  Signal<const std::string&> changed;
  // Every key was read afresh (load); listeners re-read what they use.
  Signal<> loaded;

  // The keys the audio buses follow.
  static bool is_audio_key(const std::string& key);

 private:
  // The value made fit for the key, or null when it cannot be.
  static Json normalise(const std::string& key, const Json& value);
  bool save();

  std::string _path;
  bool _mobile = false;
  bool _corrupt = false;
  Json _values;
  std::function<void(int)> _vibrator;
};

}  // namespace tw
