/*
 * Hangs a sprite on a figure with a tween that waits, fades its alpha to zero and then queues it
 * for freeing.
 */
#include "world/above_picture.hpp"

#include "engine/anim/tween.hpp"
#include "engine/scene/sprite.hpp"

namespace tw {

Sprite* AbovePicture::show(Node* figure, const gfx::Texture& picture, double seconds, int depth) {
  if (!figure) return nullptr;
  auto* sp = figure->make_child<Sprite>("Above");
  sp->set_texture(picture);
  sp->set_position(OFFSET);
  sp->set_z_index(depth);
  auto tw = sp->create_tween();
  tw->tween_interval(seconds > 0 ? seconds : 0.0);
  tw->tween_property(sp, props::modulate_a(), 0.0f, FADE_SECONDS);
  // The Ref is tested first, as the sprite may be gone by then.
  tw->tween_callback([r = Ref<Node>(sp)] {
    if (Node* n = r.get()) n->queue_free();
  });
  return sp;
}

}  // namespace tw
