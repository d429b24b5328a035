#pragma once
// The Audio service: named effects on six round-robin voices, two music players that
// cross-fade, an ambience loop and sparse ambience calls, three buses with volumes in
// decibels from the player settings. Sounds come from the audio manifest by name; a name
// without a sound is silence, never an error.
#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <unordered_map>

#include "core/json.hpp"
#include "core/signal.hpp"
#include "engine/audio/audio_device.hpp"

namespace tw {

class Settings;

class Audio {
 public:
  // Monotonic milliseconds (the run clock); the repeat guard measures with it.
  using MsClock = std::function<double()>;

  enum class Bus : uint8_t { Master, Music, SFX, Ambience };
  enum class Player : uint8_t { MusicA, MusicB, AmbienceLoop, AmbienceOneShot, Voice0 };
  static constexpr int kVoices = 6;
  static constexpr double kRepeatGuardMs = 45.0;
  static constexpr const char* kManifestPath = "assets/audio/audio.json";

  struct PlayerState {
    bool playing = false;
    double volume_db = 0.0;
    double fade_target_db = 0.0;
    double fade_left = 0.0;  // seconds of fade still to run, 0 when none
    std::string sound;       // manifest name last started on it
  };

  // The bus volumes follow `settings` (its switches and volumes, re-read on every change
  // and load); without settings they stay at the settings' defaults.
  explicit Audio(audio::AudioDevice& device, Settings* settings = nullptr, MsClock clock = {});

  // Start-up: players, the one-shot timer, the manifest, then apply_volumes. The manifest
  // path is relative to the resource root.
  void start(const std::string& manifest_path = kManifestPath);
  // Reads the manifest from JSON text instead of the packaged file (tools and tests).
  void set_manifest(const Json& manifest);

  void sfx(const std::string& name, double pitch_jitter = 0.06, double volume_db = 0.0);
  void music(const std::string& name, double fade = 1.5);
  void ambience(const std::string& name);
  void apply_volumes();

  // Once a frame: runs fades and the sparse ambience timer.
  void process(double dt);

  // Reading state, for the settings panel, logs and tests.
  double bus_volume_db(Bus bus) const { return _bus_db[size_t(bus)]; }
  bool bus_muted(Bus bus) const { return _bus_mute[size_t(bus)]; }
  static const char* bus_name(Bus bus);
  PlayerState player(Player p, int voice = 0) const;
  const std::string& current_music() const { return _music; }
  const std::string& current_ambience() const { return _ambience; }
  const std::string& active_sparse() const { return _sparse; }
  bool oneshot_timer_running() const { return _timer_on; }
  double oneshot_timer_left() const { return _timer_left; }
  // True when the name in that group ("sfx", "music", "ambience") has a playable sound.
  bool has_sound(const std::string& group, const std::string& name);
  void set_seed(uint32_t seed) { _rng.seed(seed); }

 private:
  struct Slot {
    int voice = -1;
    Bus bus = Bus::SFX;
    double volume_db = 0.0;
    bool fading = false;
    double fade_from = 0.0, fade_to = 0.0, fade_len = 0.0, fade_t = 0.0;
    bool stop_after = false;
    std::string sound;
  };
  struct Loaded {
    audio::SoundHandle handle = audio::kNoSound;
    int64_t frames = 0;
  };
  struct Sparse {
    const char* oneshot;
    double min_pause, max_pause;
  };

  const Loaded* load(const std::string& group, const std::string& name);
  Slot& slot(Player p, int voice = 0);
  const Slot& slot(Player p, int voice = 0) const;
  void play_on(Slot& s, const std::string& group, const std::string& name, const Loaded& snd, double volume_db,
               double pitch);
  void fade(Slot& s, double to_db, double seconds, bool stop_after);
  void push_gain(const Slot& s);
  double uniform(double a, double b);
  double now_ms() const;

  audio::AudioDevice& _device;
  Settings* _settings = nullptr;
  ConnectionScope _settings_links;
  MsClock _clock;
  bool _started = false;

  Json _manifest = Json::object();
  std::unordered_map<std::string, Loaded> _cache;  // by file path; missing files cached as none

  std::array<double, 4> _bus_db{};
  std::array<bool, 4> _bus_mute{};
  std::array<Slot, 4 + kVoices> _slots;
  int _next_voice = 0;

  std::string _music, _ambience, _sparse;
  std::unordered_map<std::string, double> _last_sfx_ms;
  bool _timer_on = false;
  double _timer_left = 0.0;
  std::mt19937 _rng;
};

}  // namespace tw
