/*
 * Picks the part of a texture to show and where it lands, and steps through named frame sequences
 * over time. AnimatedSprite turns time into an index, and apply_frame maps that index to a grid
 * frame through set_frame. Sprite::draw then derives the source rectangle from that frame.
 */
#include "engine/scene/sprite.hpp"

#include <algorithm>

namespace tw {

void Sprite::set_frame(int f) { _frame = std::clamp(f, 0, frame_count() - 1); }

Vec2 Sprite::frame_size() const {
  Vec2 area = _region_on ? _region.size : Vec2{float(_tex.width), float(_tex.height)};
  return {area.x / float(_hframes), area.y / float(_vframes)};
}

Rect2 Sprite::frame_rect() const {
  Vec2 base = _region_on ? _region.pos : Vec2{};
  Vec2 fs = frame_size();
  // With 4 columns, frame 6 is column 2, row 1.
  int fx = _frame % _hframes, fy = _frame / _hframes;
  return {base + Vec2{fs.x * float(fx), fs.y * float(fy)}, fs};
}

Rect2 Sprite::local_rect() const {
  Vec2 fs = frame_size();
  Vec2 p = _offset;
  // Rounded to whole pixels: a 15 pixel wide frame starts at -7, not -7.5.
  if (_centered) p -= (fs * 0.5f).floor();
  return {p, fs};
}

void Sprite::draw(Canvas& canvas) {
  if (!_tex.valid()) return;
  Rect2 src = frame_rect();
  if (src.size.x <= 0 || src.size.y <= 0) return;
  // Mirroring flips the source rectangle, so the picture stays where it is.
  if (_flip_h) {
    src.pos.x += src.size.x;
    src.size.x = -src.size.x;
  }
  if (_flip_v) {
    src.pos.y += src.size.y;
    src.size.y = -src.size.y;
  }
  canvas.texture_region(_tex.id, src, local_rect(), Color::white());
}

void AnimatedSprite::play(const std::string& name, bool restart) {
  auto it = _anims.find(name);
  if (it == _anims.end()) return;
  if (name == _current && !restart) {
    _playing = true;
    return;
  }
  _current = name;
  _index = 0;
  _timer = 0.0;
  _playing = true;
  apply_frame();
}

void AnimatedSprite::apply_frame() {
  auto it = _anims.find(_current);
  if (it == _anims.end() || it->second.frames.empty()) return;
  const auto& fr = it->second.frames;
  // Clamped because add_animation may have replaced the list with a shorter one.
  set_frame(fr[size_t(std::clamp(_index, 0, int(fr.size()) - 1))]);
}

void AnimatedSprite::advance(double dt) {
  if (!_playing) return;
  auto it = _anims.find(_current);
  if (it == _anims.end() || it->second.frames.empty() || it->second.fps <= 0.0f) return;
  const FrameAnimation& a = it->second;
  // At 5 fps and speed 2 a frame lasts 0.1 s. The lower bound keeps a zero or negative speed from
  // dividing by zero or running backwards.
  double step = 1.0 / (double(a.fps) * std::max(0.0001, double(_speed)));
  _timer += dt;
  int n = int(a.frames.size());
  while (_timer + 1e-6 >= step) {  // fps is a float: allow its rounding
    _timer -= step;
    if (_index + 1 < n) {
      ++_index;
    } else if (a.loop) {
      _index = 0;
      animation_looped.emit();
    } else {
      _playing = false;
      _timer = 0.0;
      // _index stays on the last frame, and the state is settled before the emit, so a handler may
      // call play.
      apply_frame();
      animation_finished.emit();
      return;
    }
  }
  apply_frame();
}

}  // namespace tw
