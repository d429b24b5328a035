/*
 * Spawns short-lived sprites and labels under a caller's layer and lets tweens animate and end
 * them. The strip effects share `one_shot`, which takes an idle sprite from the pool or makes one
 * and hands it back hidden after the last frame. Texts, rising hearts and kiss holders are freed
 * instead. A kiss is a timed chain of `hearts` and `rising_heart` calls under its own holder.
 */
#include "world/fx.hpp"

#include <random>
#include <vector>

#include "core/game_data.hpp"
#include "core/settings.hpp"
#include "engine/anim/tween.hpp"
#include "engine/engine.hpp"
#include "engine/engine_textures.hpp"
#include "engine/scene/label2d.hpp"
#include "engine/scene/sprite.hpp"
#include "world/game_services.hpp"

namespace tw {

namespace {

// The interface's plum; the world keeps its own copy rather than reach into the theme.
constexpr Color kPlum = Color::rgba8(0x2b, 0x1d, 0x2e);

// An idle sprite stays a child of the layer it last played in and can be freed with it, so an
// entry may be dead by the time it is taken.
std::vector<Ref<Sprite>>& pool() {
  static std::vector<Ref<Sprite>> idle;
  return idle;
}

std::mt19937& rng() {
  static std::mt19937 gen{std::random_device{}()};
  return gen;
}

float rand_range(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng()); }

// Gives null for a node already queued for deletion too, so no effect is attached to a layer that
// is about to go.
Node* live(const Ref<Node>& parent) {
  Node* n = parent.get();
  return (n && !n->is_queued_for_deletion()) ? n : nullptr;
}

// Without game data the picture comes from the engine's own textures, reached through the tree of
// `into`; failing that, it is an empty texture.
gfx::Texture picture(const GameServices& s, Node* into, const std::string& path) {
  if (s.data) return EngineTextureSource::handle(s.data->tex(path));
  if (SceneTree* t = into->tree(); t && t->engine()) return t->engine()->textures().load(path);
  return {};
}

bool reduced_motion(const GameServices& s) { return s.settings && s.settings->reduced_motion(); }

// A one-use picture that rises, drifts and fades out, then goes.
void rising_heart(const GameServices& s, Node* holder) {
  auto* heart = holder->make_child<Sprite>("RisingHeart");
  heart->set_texture(picture(s, holder, "assets/sprites/fx/heart_small.png"));
  const Vec2 from{rand_range(-10.0f, 10.0f), -4.0f};
  heart->set_position(from);
  const Vec2 to = from + Vec2{rand_range(-6.0f, 6.0f), -rand_range(18.0f, 28.0f)};
  auto tw = heart->create_tween();
  // The move and the fade run side by side and both end at 1.4 seconds (0.8 delay + 0.6 fade). The
  // chained callback waits for both before freeing the heart.
  tw->set_parallel(true);
  tw->tween_property(heart, props::position(), to, 1.4).set_trans(Trans::Sine);
  tw->tween_property(heart, props::modulate_a(), 0.0f, 0.6).set_delay(0.8);
  tw->chain().tween_callback([r = Ref<Node>(heart)] {
    if (Node* n = r.get()) n->queue_free();
  });
}

}  // namespace

void Fx::one_shot(const GameServices& s, Ref<Node> parent, Vec2 point, const char* file) {
  Node* layer = live(parent);
  if (!layer) return;
  Sprite* sp = nullptr;
  auto& idle = pool();
  // Entries that are freed, parentless or queued for deletion are dropped on the way to a usable
  // one. A sprite leaves the pool while it plays, so two effects can't share it.
  while (!idle.empty() && !sp) {
    Ref<Sprite> r = idle.back();
    idle.pop_back();
    if (r && r->parent() && !r->is_queued_for_deletion()) sp = r.get();
  }
  if (sp) {
    if (sp->parent() != layer) sp->reparent(layer, false);
  } else {
    sp = layer->make_child<Sprite>("Fx");
  }
  // A reused sprite still has the picture, last frame and hidden state of its previous effect, so
  // everything is set again here.
  sp->set_texture(picture(s, layer, std::string("assets/sprites/fx/") + file));
  sp->set_frames(FRAMES, 1);
  sp->set_frame(0);
  sp->set_position(point);
  sp->set_modulate(Color::white());
  sp->set_z_index(DEPTH);
  sp->show();
  auto tw = sp->create_tween();
  Ref<Sprite> me(sp);
  // Frame 0 shows at once, frames 1 to 3 follow at 0.07, 0.14 and 0.21 seconds, and the sprite is
  // hidden at 0.28.
  for (int f = 1; f < FRAMES; ++f) {
    tw->tween_interval(FRAME_SECONDS);
    tw->tween_callback([me, f] {
      if (Sprite* p = me.get()) p->set_frame(f);
    });
  }
  tw->tween_interval(FRAME_SECONDS);
  tw->tween_callback([me] {
    if (Sprite* p = me.get()) {
      p->hide();
      pool().push_back(me);
    }
  });
}

void Fx::sparkle(const GameServices& s, Ref<Node> parent, Vec2 point) { one_shot(s, parent, point, "sparkle.png"); }
void Fx::dust(const GameServices& s, Ref<Node> parent, Vec2 point) { one_shot(s, parent, point, "dust_puff.png"); }
void Fx::splash(const GameServices& s, Ref<Node> parent, Vec2 point) { one_shot(s, parent, point, "water_splash.png"); }
void Fx::hearts(const GameServices& s, Ref<Node> parent, Vec2 point) { one_shot(s, parent, point, "heart_burst.png"); }

void Fx::float_text(const GameServices& s, Ref<Node> parent, Vec2 point, const std::string& text) {
  Node* layer = live(parent);
  if (!layer) return;
  auto* label = layer->make_child<Label2D>("FloatText");
  label->set_text(text);
  label->set_font_size(8);
  label->set_color(Color::white());
  label->set_outline(3, kPlum);
  label->set_box({0.0f, 0.0f, 80.0f, 10.0f});
  label->set_align(HAlign::Center, VAlign::Center);
  // Half the 80 wide box to the left centres the text on the point.
  label->set_position(point - Vec2{40.0f, 8.0f});
  label->set_z_index(TEXT_DEPTH);
  auto tw = label->create_tween();
  tw->set_parallel(true);
  // With reduced motion the text stays in place and only fades.
  if (!reduced_motion(s)) tw->tween_property(label, props::position(), label->position() - Vec2{0.0f, 14.0f}, 1.0);
  tw->tween_property(label, props::modulate_a(), 0.0f, 1.0).set_delay(0.4);
  tw->chain().tween_callback([r = Ref<Node>(label)] {
    if (Node* n = r.get()) n->queue_free();
  });
}

void Fx::kiss(const GameServices& s, Ref<Node> parent, Vec2 point) {
  Node* layer = live(parent);
  if (!layer) return;
  auto* holder = layer->make_child<Node2D>("Kiss");
  holder->set_position(point);
  holder->set_z_index(KISS_DEPTH);
  const bool reduced = reduced_motion(s);
  // The interval is the total divided by the bursts, so both cases last 3.2 seconds: 8 bursts 0.4
  // apart, or 3 about 1.07 apart.
  const int bursts = reduced ? 3 : 8;
  auto tw = holder->create_tween();
  // The services outlive the scene's effects; the holder is looked up afresh each burst.
  const GameServices* svc = &s;
  Ref<Node> me(holder);
  for (int i = 0; i < bursts; ++i) {
    tw->tween_callback([svc, me, reduced] {
      Node* h = me.get();
      // The holder can be freed with its layer between bursts, and `rising_heart` uses the pointer
      // unchecked.
      if (!h) return;
      hearts(*svc, me, {rand_range(-5.0f, 5.0f), rand_range(-4.0f, 2.0f)});
      if (!reduced) rising_heart(*svc, h);
    });
    tw->tween_interval(KISS_SECONDS / bursts);
  }
  tw->tween_interval(0.6);
  tw->tween_callback([me] {
    // Pooled sprites still under the holder go with it; `one_shot` discards their entries later.
    if (Node* n = me.get()) n->queue_free();
  });
}

}  // namespace tw
