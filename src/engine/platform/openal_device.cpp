/*
 * Plays sounds through OpenAL on the default device, or renders them into memory through a
 * loopback device. Both ways of opening end in make_context(), after which upload() makes buffers
 * and create_voice() makes sources. Callers hold positions in the two lists and not AL names; the
 * lists only grow until close() empties them, so handles and voices stay valid that long.
 */
#include "engine/platform/openal_device.hpp"

#include <AL/al.h>
#include <AL/alc.h>
#if __has_include(<AL/alext.h>)
#include <AL/alext.h>
// Loopback is compiled in only where alext.h exists, as that header declares its types and
// constants.
#define TANSY_AL_LOOPBACK 1
#endif

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/log.hpp"

namespace tw::platform {

OpenAlDevice::~OpenAlDevice() { close(); }

// Takes over the device already in _device: on failure it closes it and clears the member, so the
// caller has nothing to undo.
bool OpenAlDevice::make_context(const int* attrs) {
  auto* dev = static_cast<ALCdevice*>(_device);
  ALCcontext* ctx = alcCreateContext(dev, attrs);
  if (!ctx || !alcMakeContextCurrent(ctx)) {
    if (ctx) alcDestroyContext(ctx);
    _error = "could not make an OpenAL context";
    alcCloseDevice(dev);
    _device = nullptr;
    return false;
  }
  _context = ctx;
  // Clears any error left from before, so later checks start fresh.
  alGetError();
  return true;
}

bool OpenAlDevice::open() {
  if (is_open()) return true;
  ALCdevice* dev = alcOpenDevice(nullptr);
  if (!dev) {
    _error = "no sound device";
    return false;
  }
  _device = dev;
  return make_context(nullptr);
}

bool OpenAlDevice::open_loopback(int sample_rate) {
#ifndef TANSY_AL_LOOPBACK
  (void)sample_rate;
  _error = "no ALC_SOFT_loopback in this build";
  return false;
#else
  // Unlike open(), this fails when a device is already open, since that one may not be a loopback
  // device.
  if (is_open()) return false;
  if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
    _error = "no ALC_SOFT_loopback";
    return false;
  }
  auto open_fn = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  auto render_fn = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  if (!open_fn || !render_fn) {
    _error = "loopback functions missing";
    return false;
  }
  ALCdevice* dev = open_fn(nullptr);
  if (!dev) {
    _error = "loopback device failed";
    return false;
  }
  _device = dev;
  _render = reinterpret_cast<void*>(render_fn);
  // The format is fixed to 16-bit stereo, which is what render() sizes its output for. The list
  // ends with 0.
  const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                          ALC_FREQUENCY, sample_rate, 0};
  return make_context(attrs);
#endif
}

void OpenAlDevice::close() {
  if (_context) {
    if (!_sources.empty()) {
      // Sources go before buffers, because AL refuses to delete a buffer still attached to a
      // source. Likewise the context goes before the device.
      alSourceStopv(ALsizei(_sources.size()), _sources.data());
      alDeleteSources(ALsizei(_sources.size()), _sources.data());
    }
    if (!_buffers.empty()) alDeleteBuffers(ALsizei(_buffers.size()), _buffers.data());
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(static_cast<ALCcontext*>(_context));
  }
  if (_device) alcCloseDevice(static_cast<ALCdevice*>(_device));
  _sources.clear();
  _buffers.clear();
  _context = nullptr;
  _device = nullptr;
  _render = nullptr;
}

bool OpenAlDevice::render(std::vector<int16_t>& out, int frames) {
#ifdef TANSY_AL_LOOPBACK
  if (!_render || !is_open() || frames <= 0) return false;
  // Two samples a frame, left and right: 480 frames give 960 values. The old contents of out are
  // replaced.
  out.assign(size_t(frames) * 2, 0);
  reinterpret_cast<LPALCRENDERSAMPLESSOFT>(_render)(static_cast<ALCdevice*>(_device), out.data(), frames);
  return true;
#else
  (void)out;
  (void)frames;
  return false;
#endif
}

audio::SoundHandle OpenAlDevice::upload(const audio::Sound& s) {
  // AL takes the size as a signed 32-bit int, so larger data is refused before the cast.
  if (!is_open() || !s.valid() || s.data.size() > size_t(INT_MAX)) return audio::kNoSound;
  const ALenum format = s.channels == 1 ? (s.bits == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16)
                                        : (s.bits == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16);
  // A whole number of frames, as alBufferData rejects a size that ends inside one.
  const size_t whole = size_t(s.frames()) * size_t(s.bytes_per_frame());
  ALuint buf = 0;
  // Clears older errors, so the check below sees only those of these calls.
  alGetError();
  alGenBuffers(1, &buf);
  alBufferData(buf, format, s.data.data(), ALsizei(whole), s.sample_rate);
  if (alGetError() != AL_NO_ERROR) {
    if (buf) alDeleteBuffers(1, &buf);
    return audio::kNoSound;
  }
  _buffers.push_back(buf);
  // Handles are the position plus one: the first buffer gets 1, and play() subtracts it again.
  return audio::SoundHandle(_buffers.size());
}

// Returns the new source's position, or -1 when closed or when AL has no more sources to give.
int OpenAlDevice::create_voice() {
  if (!is_open()) return -1;
  ALuint src = 0;
  alGetError();
  alGenSources(1, &src);
  if (alGetError() != AL_NO_ERROR) return -1;
  // Flat, non-positional playback; gains above 1 for effects played louder than 0 dB.
  alSourcei(src, AL_SOURCE_RELATIVE, AL_TRUE);
  alSource3f(src, AL_POSITION, 0.0f, 0.0f, 0.0f);
  alSourcef(src, AL_ROLLOFF_FACTOR, 0.0f);
  alSourcef(src, AL_MAX_GAIN, 8.0f);
  _sources.push_back(src);
  return int(_sources.size()) - 1;
}

void OpenAlDevice::play(int voice, audio::SoundHandle sound, const audio::PlayParams& p) {
  if (voice < 0 || size_t(voice) >= _sources.size() || sound == audio::kNoSound || sound > _buffers.size()) return;
  const ALuint src = _sources[size_t(voice)];
  // A source's buffer can't be changed while it plays, so a busy voice is cut off first.
  alSourceStop(src);
  alSourcei(src, AL_BUFFER, ALint(_buffers[sound - 1]));
  // The buffer holds exactly the decoded frames, so plain looping covers a whole-length loop.
  alSourcei(src, AL_LOOPING, p.loop ? AL_TRUE : AL_FALSE);
  alSourcef(src, AL_PITCH, std::clamp(p.pitch, 0.01f, 4.0f));
  // A NaN would pass through clamp, so anything not finite becomes silence. A gain of 12 becomes
  // 8, the same ceiling as AL_MAX_GAIN in create_voice().
  alSourcef(src, AL_GAIN, std::isfinite(p.gain) ? std::clamp(p.gain, 0.0f, 8.0f) : 0.0f);
  alSourcePlay(src);
  alGetError();
}

void OpenAlDevice::stop(int voice) {
  if (voice >= 0 && size_t(voice) < _sources.size()) alSourceStop(_sources[size_t(voice)]);
}

// Changes a voice while it plays, with the same limits as play(). An unknown voice is ignored.
void OpenAlDevice::set_gain(int voice, float gain) {
  if (voice < 0 || size_t(voice) >= _sources.size()) return;
  alSourcef(_sources[size_t(voice)], AL_GAIN, std::isfinite(gain) ? std::clamp(gain, 0.0f, 8.0f) : 0.0f);
}

bool OpenAlDevice::is_playing(int voice) const {
  if (voice < 0 || size_t(voice) >= _sources.size()) return false;
  ALint state = 0;
  alGetSourcei(_sources[size_t(voice)], AL_SOURCE_STATE, &state);
  // A paused, stopped or never started source counts as not playing.
  return state == AL_PLAYING;
}

// Always returns a device, so callers need no null check: without sound hardware they get the
// silent one.
std::unique_ptr<audio::AudioDevice> open_audio_device() {
  auto al = std::make_unique<OpenAlDevice>();
  if (al->open()) return al;
  log::info("Audio: " + al->error() + ", playing silently");
  return std::make_unique<audio::SilentAudioDevice>();
}

}  // namespace tw::platform
