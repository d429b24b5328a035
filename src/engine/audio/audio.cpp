/*
 * Plays named sounds on a fixed set of device voices and works out how loud each one is. sfx,
 * music and ambience resolve a name through load, which decodes and uploads a file on first use,
 * then pass it to play_on. A timed fade only records a ramp; process advances the ramps and the
 * one-shot timer each frame. The gain sent is the slot's own decibels plus its bus plus Master, or
 * zero when muted, so fades and settings changes combine without overwriting each other. Nothing
 * is heard before start, because slots hold voice -1 until then.
 */
#include "engine/audio/audio.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/paths.hpp"
#include "core/settings.hpp"

namespace tw {

namespace {

// Fade-ins begin here and fade-outs end here: -40 dB is a gain of 0.01, so a track enters and
// leaves almost inaudibly.
constexpr double kSilentDb = -40.0;
constexpr double kMusicDb = -6.0;
constexpr double kAmbienceDb = -8.0;
// At or below this a bus is muted. It is also the floor that keeps log10 away from zero, which
// bounds a bus at -60 dB.
constexpr double kMinVolume = 0.001;

// An ambience heard as separate calls with a random pause between them, in seconds, instead of a
// loop.
struct SparseEntry {
  const char* name;
  const char* oneshot;
  double min_pause, max_pause;
};
constexpr SparseEntry kSparse[] = {
    {"birds", "birds_oneshot", 18.0, 45.0},
    {"night", "crickets_oneshot", 12.0, 30.0},
};

const SparseEntry* sparse_entry(const std::string& name) {
  for (const SparseEntry& e : kSparse)
    if (name == e.name) return &e;
  return nullptr;
}

// 0 dB gives 1.0 and -20 dB gives 0.1. Minus infinity and NaN become silence and plus infinity
// becomes 1.0, so a non-finite level never reaches the device.
float db_to_gain(double db) {
  if (!std::isfinite(db)) return db > 0 ? 1.0f : 0.0f;
  return float(std::pow(10.0, db / 20.0));
}

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

double finite_or(double v, double def) { return std::isfinite(v) ? v : def; }

}  // namespace

Audio::Audio(audio::AudioDevice& device, Settings* settings, MsClock clock)
    : _device(device), _settings(settings), _clock(std::move(clock)), _rng(std::random_device{}()) {
  if (_settings) {
    _settings->changed.connect(_settings_links, [this](const std::string& key) {
      if (Settings::is_audio_key(key)) apply_volumes();
    });
    _settings->loaded.connect(_settings_links, [this] { apply_volumes(); });
  }
  if (!_clock) {
    // steady_clock does not move with wall-clock changes, which could otherwise stretch or defeat
    // the repeat guard.
    const auto t0 = std::chrono::steady_clock::now();
    _clock = [t0] {
      return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    };
  }
  _slots[size_t(Player::MusicA)].bus = Bus::Music;
  _slots[size_t(Player::MusicB)].bus = Bus::Music;
  _slots[size_t(Player::AmbienceLoop)].bus = Bus::Ambience;
  _slots[size_t(Player::AmbienceOneShot)].bus = Bus::Ambience;
  for (int i = 0; i < kVoices; ++i) _slots[size_t(Player::Voice0) + size_t(i)].bus = Bus::SFX;
}

const char* Audio::bus_name(Bus bus) {
  switch (bus) {
    case Bus::Master: return "Master";
    case Bus::Music: return "Music";
    case Bus::SFX: return "SFX";
    case Bus::Ambience: return "Ambience";
  }
  return "";
}

void Audio::start(const std::string& manifest_path) {
  // Voices are created once; a second start reloads the manifest and volumes but keeps the voices
  // it has.
  if (!_started) {
    for (Slot& s : _slots) s.voice = _device.create_voice();
    _started = true;
  }
  _timer_on = false;
  _timer_left = 0.0;
  std::string text;
  Json manifest;
  // A missing or malformed manifest is silence, without a message.
  if (read_text_file(res_path(manifest_path), text) && parse_json(text, manifest) && manifest.is_object())
    _manifest = manifest;
  else
    _manifest = Json::object();
  apply_volumes();
}

void Audio::set_manifest(const Json& manifest) {
  _manifest = manifest.is_object() ? manifest : Json::object();
  // Drops every cached entry, so a pointer obtained from load must not be kept across this call.
  _cache.clear();
}

Audio::Slot& Audio::slot(Player p, int voice) {
  size_t i = size_t(p);
  // Voice0 is the last enumerator, so effect voices take slots 4 to 9. The clamp keeps any index
  // inside the array; other players ignore voice.
  if (p == Player::Voice0) i += size_t(std::clamp(voice, 0, kVoices - 1));
  return _slots[i];
}

const Audio::Slot& Audio::slot(Player p, int voice) const { return const_cast<Audio*>(this)->slot(p, voice); }

Audio::PlayerState Audio::player(Player p, int voice) const {
  const Slot& s = slot(p, voice);
  PlayerState st;
  st.playing = s.voice >= 0 && _device.is_playing(s.voice);
  st.volume_db = s.volume_db;
  st.fade_target_db = s.fading ? s.fade_to : s.volume_db;
  st.fade_left = s.fading ? std::max(0.0, s.fade_len - s.fade_t) : 0.0;
  st.sound = s.sound;
  return st;
}

double Audio::now_ms() const { return _clock(); }

double Audio::uniform(double a, double b) {
  // The distribution requires ordered bounds. Equal bounds also end here, as with a jitter of
  // zero.
  if (!(a < b)) return a;
  return std::uniform_real_distribution<double>(a, b)(_rng);
}

// Returns null for an unknown name, a non-string entry or a file that did not load. The pointer
// refers into _cache, whose elements stay in place when the map grows.
const Audio::Loaded* Audio::load(const std::string& group, const std::string& name) {
  if (name.empty()) return nullptr;
  const Json& entry = jget(jobj(_manifest, group), name);
  if (!entry.is_string()) return nullptr;
  std::string path = entry.get<std::string>();
  // With the prefix removed, both spellings of a path share one cache entry.
  if (path.rfind("res://", 0) == 0) path = path.substr(6);
  if (path.empty()) return nullptr;
  auto it = _cache.find(path);
  if (it == _cache.end()) {
    Loaded l;
    audio::Sound snd;
    if (audio::load_sound_file(res_path(path), snd) && snd.valid()) {
      l.handle = _device.upload(snd);
      l.frames = snd.frames();
    }
    // Failures are stored too, with kNoSound, so a missing file is not read again on each request.
    it = _cache.emplace(path, l).first;
  }
  return it->second.handle == audio::kNoSound ? nullptr : &it->second;
}

bool Audio::has_sound(const std::string& group, const std::string& name) { return load(group, name) != nullptr; }

void Audio::push_gain(const Slot& s) {
  if (s.voice < 0) return;
  const size_t b = size_t(s.bus);
  const bool muted = _bus_mute[b] || _bus_mute[size_t(Bus::Master)];
  _device.set_gain(s.voice, muted ? 0.0f : db_to_gain(s.volume_db + _bus_db[b] + _bus_db[size_t(Bus::Master)]));
}

// Cancels any fade on the slot before starting, so callers that want a fade-in must call fade
// afterwards. The slot's state is recorded even when it has no voice.
void Audio::play_on(Slot& s, const std::string& group, const std::string& name, const Loaded& snd,
                    double volume_db, double pitch) {
  s.fading = false;
  s.stop_after = false;
  s.volume_db = volume_db;
  s.sound = name;
  if (s.voice < 0) return;
  audio::PlayParams p;
  const size_t b = size_t(s.bus);
  const bool muted = _bus_mute[b] || _bus_mute[size_t(Bus::Master)];
  p.gain = muted ? 0.0f : db_to_gain(volume_db + _bus_db[b] + _bus_db[size_t(Bus::Master)]);
  p.pitch = float(std::clamp(pitch, 0.01, 4.0));
  // Music and ambience loops run over the whole sound; the end is the decoded frame count,
  // whatever the sample size and channel count.
  p.loop = group != "sfx" && !ends_with(name, "_oneshot");
  p.loop_begin = 0;
  p.loop_end = p.loop ? snd.frames : 0;
  _device.play(s.voice, snd.handle, p);
}

// Ramps from the slot's current volume, so a fade that interrupts another continues without a
// jump. A zero, negative or NaN duration takes effect at once.
void Audio::fade(Slot& s, double to_db, double seconds, bool stop_after) {
  if (!(seconds > 0)) {
    s.fading = false;
    s.volume_db = to_db;
    if (stop_after) {
      if (s.voice >= 0) _device.stop(s.voice);
    } else {
      push_gain(s);
    }
    return;
  }
  s.fading = true;
  s.fade_from = s.volume_db;
  s.fade_to = to_db;
  s.fade_len = seconds;
  s.fade_t = 0.0;
  s.stop_after = stop_after;
}

void Audio::sfx(const std::string& name, double pitch_jitter, double volume_db) {
  const double now = now_ms();
  auto last = _last_sfx_ms.find(name);
  if (last != _last_sfx_ms.end() && now - last->second < kRepeatGuardMs) return;
  // Stamped before the lookup, so a name without a sound is held back by the guard too. A rejected
  // repeat does not renew the stamp.
  _last_sfx_ms[name] = now;
  const Loaded* snd = load("sfx", name);
  if (!snd) return;
  Slot& s = slot(Player::Voice0, _next_voice);
  // Round robin without looking for a free voice: the seventh overlapping effect cuts off the
  // first.
  _next_voice = (_next_voice + 1) % kVoices;
  const double j = std::fabs(finite_or(pitch_jitter, 0.0));
  // A jitter of 0.06 gives a rate between 0.94 and 1.06.
  play_on(s, "sfx", name, *snd, finite_or(volume_db, 0.0), 1.0 + uniform(-j, j));
}

void Audio::music(const std::string& name, double fade_s) {
  // Asking for the current track again leaves it running instead of restarting it.
  if (name == _music) return;
  _music = name;
  fade_s = finite_or(fade_s, 0.0);
  Slot& a = slot(Player::MusicA);
  Slot& b = slot(Player::MusicB);
  const bool a_playing = a.voice >= 0 && _device.is_playing(a.voice);
  // The new track goes to B when A is sounding, otherwise to A. If both sound during a cross-fade,
  // A fades out and B is replaced.
  Slot& in = a_playing ? b : a;
  Slot& out = a_playing ? a : b;
  if (out.voice >= 0 && _device.is_playing(out.voice)) fade(out, kSilentDb, fade_s, true);
  if (const Loaded* snd = load("music", name)) {
    // Starting replaces whatever fade the incoming player still had, so an older
    // fade-out can never stop the new track.
    play_on(in, "music", name, *snd, kSilentDb, 1.0);
    fade(in, kMusicDb, fade_s, false);
  } else if (in.voice >= 0 && _device.is_playing(in.voice) && !(in.fading && in.stop_after)) {
    // Mid cross-fade the incoming player still holds the previous track; silence means both go.
    fade(in, kSilentDb, fade_s, true);
  }
}

void Audio::ambience(const std::string& name) {
  if (name == _ambience) return;
  _ambience = name;
  Slot& loop = slot(Player::AmbienceLoop);
  const bool loop_playing = loop.voice >= 0 && _device.is_playing(loop.voice);
  // A sparse ambience whose one-shot cannot be loaded falls through and is tried as an ordinary
  // loop under its own name.
  if (const SparseEntry* sp = sparse_entry(name); sp && load("ambience", sp->oneshot)) {
    if (loop_playing) fade(loop, kSilentDb, 1.0, true);
    _sparse = name;
    _timer_on = true;
    // The first call comes after 2 to 6 seconds; the longer pauses of the table apply from then
    // on.
    _timer_left = uniform(2.0, 6.0);
    return;
  }
  _sparse.clear();
  _timer_on = false;
  _timer_left = 0.0;
  const Loaded* snd = load("ambience", name);
  if (!snd) {
    if (loop_playing) fade(loop, kSilentDb, 1.0, true);
    return;
  }
  // There is one loop player, so a new loop cuts off the old one rather than cross-fading with it.
  play_on(loop, "ambience", name, *snd, kSilentDb, 1.0);
  fade(loop, kAmbienceDb, 1.5, false);
}

// Recomputes mute and decibels for three buses, then pushes gains to all slots so sounding voices
// change at once. Master is not written here and stays at 0 dB, unmuted.
void Audio::apply_volumes() {
  // Settings hold the defaults and keep every value of the right type and range.
  auto flag = [&](const char* key) {
    return _settings ? _settings->get_bool(key) : Settings::defaults().value(key, true);
  };
  auto level = [&](const char* key) {
    return _settings ? _settings->get_real(key) : Settings::defaults().value(key, 1.0);
  };
  struct Line {
    Bus bus;
    bool on;
    double volume;
  };
  const bool sfx_on = flag("sfx_on");
  const Line lines[] = {
      {Bus::Music, flag("music_on"), level("music_volume")},
      {Bus::SFX, sfx_on, level("sfx_volume")},
      // The effects switch also silences the ambience.
      {Bus::Ambience, sfx_on, level("ambience_volume")},
  };
  for (const Line& l : lines) {
    _bus_mute[size_t(l.bus)] = !l.on || l.volume <= kMinVolume;
    // A volume of 0.5 becomes about -6 dB. Mute is kept separately, because the floor of -60 dB is
    // not full silence.
    _bus_db[size_t(l.bus)] = 20.0 * std::log10(std::clamp(l.volume, kMinVolume, 1.0));
  }
  for (const Slot& s : _slots) push_gain(s);
}

void Audio::process(double dt) {
  // A bad step counts as no time passing, so one odd frame cannot corrupt the fades or the timer.
  if (!(dt > 0) || !std::isfinite(dt)) dt = 0.0;
  for (Slot& s : _slots) {
    if (!s.fading) continue;
    s.fade_t += dt;
    if (s.fade_t >= s.fade_len) {
      s.fading = false;
      s.volume_db = s.fade_to;
      if (s.stop_after && s.voice >= 0) {
        _device.stop(s.voice);
        continue;
      }
    } else {
      // Linear in decibels: from -40 to -6 over 1.5 s, the level at 0.75 s is -23 dB.
      s.volume_db = s.fade_from + (s.fade_to - s.fade_from) * (s.fade_t / s.fade_len);
    }
    push_gain(s);
  }
  if (_timer_on) {
    _timer_left -= dt;
    if (_timer_left <= 0.0) {
      const SparseEntry* sp = sparse_entry(_sparse);
      if (sp) {
        if (const Loaded* snd = load("ambience", sp->oneshot)) {
          Slot& one = slot(Player::AmbienceOneShot);
          play_on(one, "ambience", sp->oneshot, *snd, uniform(-12.0, -8.0), uniform(0.94, 1.06));
        }
        // Rearmed even when the sound did not load, otherwise the expired timer would fire every
        // frame.
        _timer_left = uniform(sp->min_pause, sp->max_pause);
      } else {
        _timer_on = false;
      }
    }
  }
  _device.update(dt);
}

}  // namespace tw
