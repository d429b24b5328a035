/*
 * Turns linear progress into eased progress, deriving every ease form from one "in" curve by
 * mirroring and halving it.
 */
#include "engine/anim/easing.hpp"

#include <cmath>

namespace tw {
namespace {

constexpr float kHalfPi = 1.57079632679f;

// The "in" form of each curve; the others are built from it.
float ease_in(float t, Trans trans) {
  switch (trans) {
    case Trans::Linear: return t;
    case Trans::Sine: return 1.0f - std::cos(t * kHalfPi);
    case Trans::Quad: return t * t;
    case Trans::Cubic: return t * t * t;
    case Trans::Quart: return t * t * t * t;
    // 2^-10 is about 0.001, so the subtracted term brings the start close to 0 and fades out
    // towards t = 1.
    case Trans::Expo: return t <= 0.0f ? 0.0f : std::pow(2.0f, 10.0f * (t - 1.0f)) - 0.001f * (1.0f - t);
    case Trans::Back: {
      const float s = 1.70158f;
      return t * t * ((s + 1.0f) * t - s);
    }
  }
  return t;
}

}  // namespace

// Quad at t = 0.25 gives 0.0625 for In, 0.4375 for Out, 0.125 for InOut and 0.375 for OutIn.
float ease(float t, Trans trans, Ease e) {
  if (t <= 0.0f) return 0.0f;
  if (t >= 1.0f) return 1.0f;
  switch (e) {
    case Ease::In: return ease_in(t, trans);
    case Ease::Out: return 1.0f - ease_in(1.0f - t, trans);
    case Ease::InOut:
      return t < 0.5f ? 0.5f * ease_in(t * 2.0f, trans) : 1.0f - 0.5f * ease_in((1.0f - t) * 2.0f, trans);
    case Ease::OutIn:
      return t < 0.5f ? 0.5f * (1.0f - ease_in(1.0f - t * 2.0f, trans))
                      : 0.5f + 0.5f * ease_in(t * 2.0f - 1.0f, trans);
  }
  return t;
}

}  // namespace tw
