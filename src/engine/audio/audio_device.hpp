#pragma once
// What the Audio service needs of a sound card: sounds uploaded once, a fixed set of voices
// that play one sound each with a gain and a pitch. Buses and fades live in Audio, so a
// device only ever sees final linear gains. OpenAL implements it on desktop and in the
// browser; tests use a fake.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/sound.hpp"

namespace tw::audio {

using SoundHandle = uint32_t;  // 0: none
constexpr SoundHandle kNoSound = 0;

struct PlayParams {
  float gain = 1.0f;   // linear
  float pitch = 1.0f;  // playback rate
  bool loop = false;
  // Loop range in sample frames when looping; loop_end is the sound's decoded frame count
  // for a whole-length loop.
  int64_t loop_begin = 0;
  int64_t loop_end = 0;
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual std::string name() const = 0;
  // kNoSound when the device cannot take it.
  virtual SoundHandle upload(const Sound& sound) = 0;
  // Index of a new voice, -1 when none can be made.
  virtual int create_voice() = 0;
  // Starts (or restarts, cutting off what it played) a voice.
  virtual void play(int voice, SoundHandle sound, const PlayParams& params) = 0;
  virtual void stop(int voice) = 0;
  virtual void set_gain(int voice, float gain) = 0;
  virtual bool is_playing(int voice) const = 0;
  // Once a frame, with the seconds since the last call.
  virtual void update(double /*dt*/) {}
};

// Plays nothing but keeps time, so voices finish when their sound would have: the service
// behaves the same with no sound card.
class SilentAudioDevice : public AudioDevice {
 public:
  std::string name() const override { return "silent"; }
  SoundHandle upload(const Sound& sound) override;
  int create_voice() override;
  void play(int voice, SoundHandle sound, const PlayParams& params) override;
  void stop(int voice) override;
  void set_gain(int voice, float gain) override;
  bool is_playing(int voice) const override;
  void update(double dt) override;

 protected:
  struct Voice {
    bool playing = false;
    bool loop = false;
    double left = 0.0;  // seconds until a one-shot ends
    float gain = 1.0f;
  };
  std::vector<double> _lengths;  // by handle - 1
  std::vector<Voice> _voices;
};

}  // namespace tw::audio
