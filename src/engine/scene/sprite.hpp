#pragma once
// Pictures in the scene: Sprite (a texture, a region of it, or one frame of a grid of frames)
// and AnimatedSprite (named frame sequences played at a rate).
#include <map>
#include <string>
#include <vector>

#include "core/signal.hpp"
#include "engine/gfx/texture.hpp"
#include "engine/scene/node2d.hpp"

namespace tw {

class Sprite : public Node2D {
 public:
  using Node2D::Node2D;

  const gfx::Texture& texture() const { return _tex; }
  void set_texture(const gfx::Texture& t) { _tex = t; }

  // Centred on the origin (default) or with its top-left there; offset moves the picture.
  bool centered() const { return _centered; }
  void set_centered(bool c) { _centered = c; }
  Vec2 offset() const { return _offset; }
  void set_offset(Vec2 o) { _offset = o; }
  // Picture extending up and right from the origin: the node's y is the picture's bottom edge,
  // which is what a y-sorting parent orders by.
  void anchor_bottom_left() { _centered = false; _offset = {0.0f, -frame_size().y}; }
  // Picture centred horizontally, standing on the origin.
  void anchor_bottom_center() { _centered = false; _offset = {-frame_size().x * 0.5f, -frame_size().y}; }

  bool flip_h() const { return _flip_h; }
  void set_flip_h(bool f) { _flip_h = f; }
  bool flip_v() const { return _flip_v; }
  void set_flip_v(bool f) { _flip_v = f; }

  // Part of the texture only (pixels); frames then divide this region.
  void set_region(const Rect2& r) { _region = r; _region_on = true; }
  void clear_region() { _region_on = false; }
  bool region_enabled() const { return _region_on; }
  Rect2 region() const { return _region; }

  // A grid of hframes x vframes equal frames, numbered row by row.
  void set_frames(int hframes, int vframes) {
    _hframes = hframes > 0 ? hframes : 1;
    _vframes = vframes > 0 ? vframes : 1;
  }
  int hframes() const { return _hframes; }
  int vframes() const { return _vframes; }
  int frame_count() const { return _hframes * _vframes; }
  // Out-of-range frames are clamped.
  void set_frame(int f);
  int frame() const { return _frame; }

  Vec2 frame_size() const;
  // Source rectangle of the current frame on the texture.
  Rect2 frame_rect() const;
  // Where the picture lies in local coordinates.
  Rect2 local_rect() const;

  void draw(Canvas& canvas) override;

 private:
  gfx::Texture _tex;
  Rect2 _region;
  Vec2 _offset;
  int _hframes = 1, _vframes = 1, _frame = 0;
  bool _centered = true;
  bool _region_on = false;
  bool _flip_h = false, _flip_v = false;
};

// A named sequence of frame numbers played at fps; loops unless told otherwise.
struct FrameAnimation {
  std::vector<int> frames;
  float fps = 5.0f;
  bool loop = true;
};

class AnimatedSprite : public Sprite {
 public:
  using Sprite::Sprite;

  void add_animation(const std::string& name, FrameAnimation anim) { _anims[name] = std::move(anim); }
  bool has_animation(const std::string& name) const { return _anims.count(name) > 0; }
  void clear_animations() { _anims.clear(); _current.clear(); _playing = false; }
  // Plays name (unknown names change nothing). The same animation keeps running unless restart.
  void play(const std::string& name, bool restart = false);
  void stop() { _playing = false; }
  bool is_playing() const { return _playing; }
  const std::string& animation() const { return _current; }
  // Index into the current animation's frame list.
  int frame_index() const { return _index; }
  float speed_scale() const { return _speed; }
  void set_speed_scale(float s) { _speed = s; }
  // Advances by dt (called by process; callable directly by owners that drive it).
  void advance(double dt);

  Signal<> animation_finished;  // a non-looping animation reached its end
  Signal<> animation_looped;

 protected:
  void process(double dt) override { advance(dt); }

 private:
  void apply_frame();
  std::map<std::string, FrameAnimation> _anims;
  std::string _current;
  int _index = 0;
  double _timer = 0.0;
  float _speed = 1.0f;
  bool _playing = false;
};

}  // namespace tw
