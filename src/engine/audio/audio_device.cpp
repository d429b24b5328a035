/*
 * Imitates a sound card by counting down how long each voice would have played. upload stores a
 * length, play turns it into time left, and update ends one-shots when that runs out.
 */
#include "engine/audio/audio_device.hpp"

#include <cmath>

namespace tw::audio {

SoundHandle SilentAudioDevice::upload(const Sound& sound) {
  if (!sound.valid()) return kNoSound;
  _lengths.push_back(sound.seconds());
  // Taken after the push, so the first handle is 1 and 0 stays free for kNoSound.
  return SoundHandle(_lengths.size());
}

int SilentAudioDevice::create_voice() {
  _voices.emplace_back();
  return int(_voices.size()) - 1;
}

void SilentAudioDevice::play(int voice, SoundHandle sound, const PlayParams& p) {
  if (voice < 0 || size_t(voice) >= _voices.size() || sound == kNoSound || sound > _lengths.size()) return;
  Voice& v = _voices[size_t(voice)];
  v.playing = true;
  v.loop = p.loop;
  const double pitch = p.pitch > 0.01f ? p.pitch : 0.01;
  // A higher pitch ends sooner: 3 s at pitch 2 leaves 1.5 s.
  v.left = _lengths[sound - 1] / pitch;
  v.gain = p.gain;
}

void SilentAudioDevice::stop(int voice) {
  if (voice >= 0 && size_t(voice) < _voices.size()) _voices[size_t(voice)].playing = false;
}

void SilentAudioDevice::set_gain(int voice, float gain) {
  if (voice >= 0 && size_t(voice) < _voices.size()) _voices[size_t(voice)].gain = gain;
}

bool SilentAudioDevice::is_playing(int voice) const {
  return voice >= 0 && size_t(voice) < _voices.size() && _voices[size_t(voice)].playing;
}

void SilentAudioDevice::update(double dt) {
  if (!(dt > 0)) return;
  for (Voice& v : _voices) {
    // Loops run until stop is called or play replaces them.
    if (!v.playing || v.loop) continue;
    v.left -= dt;
    if (v.left <= 0) v.playing = false;
  }
}

}  // namespace tw::audio
