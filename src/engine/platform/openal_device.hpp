#pragma once
// The OpenAL sound card behind the Audio service (desktop, and the browser's OpenAL).
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_device.hpp"

namespace tw::platform {

class OpenAlDevice : public audio::AudioDevice {
 public:
  OpenAlDevice() = default;
  ~OpenAlDevice() override;
  OpenAlDevice(const OpenAlDevice&) = delete;
  OpenAlDevice& operator=(const OpenAlDevice&) = delete;

  // The default output device; false when there is none.
  bool open();
  // A device that mixes into memory through render() (ALC_SOFT_loopback), for checks.
  bool open_loopback(int sample_rate = 44100);
  void close();
  bool is_open() const { return _context != nullptr; }
  const std::string& error() const { return _error; }
  // Loopback only: mixes frames of interleaved 16-bit stereo.
  bool render(std::vector<int16_t>& out, int frames);

  std::string name() const override { return "openal"; }
  audio::SoundHandle upload(const audio::Sound& sound) override;
  int create_voice() override;
  void play(int voice, audio::SoundHandle sound, const audio::PlayParams& params) override;
  void stop(int voice) override;
  void set_gain(int voice, float gain) override;
  bool is_playing(int voice) const override;

 private:
  bool make_context(const int* attrs);

  void* _device = nullptr;   // ALCdevice*
  void* _context = nullptr;  // ALCcontext*
  void* _render = nullptr;   // alcRenderSamplesSOFT
  std::vector<unsigned int> _buffers;
  std::vector<unsigned int> _sources;
  std::string _error;
};

// A device that always works: OpenAL when it opens, else (no sound card) a silent one that
// keeps time. Never a failure to start.
std::unique_ptr<audio::AudioDevice> open_audio_device();

}  // namespace tw::platform
