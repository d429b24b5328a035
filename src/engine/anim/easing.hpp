#pragma once
// Easing curves for tweens: a transition shape and which end it eases.
namespace tw {

enum class Trans : unsigned char { Linear, Sine, Quad, Cubic, Quart, Expo, Back };
enum class Ease : unsigned char { In, Out, InOut, OutIn };

// t in [0, 1] (clamped) -> eased progress; Back overshoots outside [0, 1].
float ease(float t, Trans trans, Ease ease);

}  // namespace tw
