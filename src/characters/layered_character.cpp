/*
 * Draws a figure as a stack of sprites that all show the same frame number. set_appearance()
 * chooses each layer's texture, grid and tint, while play() and process() move the shared
 * animation state; each path ends in apply_frame(), which keeps the layers in step. Dressing
 * leaves the animation state alone, so a figure can change clothes in mid-walk.
 */
#include "characters/layered_character.hpp"

#include <memory>

#include "characters/asset_name.hpp"
#include "core/game_data.hpp"
#include "engine/engine_textures.hpp"
#include "engine/scene/sprite.hpp"
#include "world/game_services.hpp"

namespace tw {

namespace {

// The record's value for key, or the default's when the record lacks the key (a null the
// record holds is its own answer).
const Json& look_value(const Json& record, const Json& defaults, const char* key) {
  // A record that is not an object counts as lacking every key.
  if (record.is_object()) {
    auto it = record.find(key);
    if (it != record.end()) return *it;
  }
  return jget(defaults, key);
}

}  // namespace

LayeredCharacter::LayeredCharacter(GameServices& services, std::string name)
    : Node2D(std::move(name)), _services(services) {
  for (size_t i = 0; i < LAYER_ORDER.size(); ++i) {
    auto* s = make_child<Sprite>(LAYER_ORDER[i]);
    s->set_centered(true);
    s->set_position({0.0f, -12.0f});
    s->hide();
    _layers[i] = s;
  }
  // Dresses the defaults, as the record is still empty. It must follow the loop, because
  // set_appearance() uses every layer pointer.
  set_appearance(_appearance);
}

Sprite* LayeredCharacter::layer(const std::string& layer_name) const {
  for (size_t i = 0; i < LAYER_ORDER.size(); ++i)
    if (layer_name == LAYER_ORDER[i]) return _layers[i];
  return nullptr;
}

void LayeredCharacter::set_appearance(const Json& record) {
  _appearance = record;
  const GameData* data = _services.data;
  const Json& defaults = data ? data->appearance.defaults() : json_empty_object();
  const Json& colors = data ? data->appearance.colors() : json_empty_object();
  for (size_t i = 0; i < LAYER_ORDER.size(); ++i) {
    Sprite* s = _layers[i];
    const Json& part = look_value(record, defaults, APP_KEYS[i]);
    if (!part.is_string() || part.get_ref<const std::string&>().empty()) {
      s->hide();
      continue;
    }
    const std::string& part_name = part.get_ref<const std::string&>();
    // A name that is not a plain file name is looked for nowhere: it shows as missing.
    std::string path = is_plain_asset_name(part_name)
                           ? std::string("assets/characters/") + LAYER_ORDER[i] + "/" + part_name + ".png"
                           : std::string();
    gfx::Texture tex = data ? EngineTextureSource::handle(data->tex(path)) : gfx::Texture{};
    s->set_texture(tex);
    // A sheet divides into the frame grid; anything else (the missing-picture square) shows whole.
    if (tex.width > 0 && tex.width % COLUMNS == 0 && tex.height % ROWS == 0)
      s->set_frames(COLUMNS, ROWS);
    else
      s->set_frames(1, 1);
    // White leaves the picture's own colours. It stays if the layer has no tint key or the colour
    // name is not found.
    Color tint = Color::white();
    if (TINT_KEYS[i][0] != '\0') {
      const Json& colour = look_value(record, defaults, TINT_KEYS[i]);
      if (colour.is_string()) {
        // Two lookups: the tint key picks a palette, and the colour name picks a hex text in it.
        const Json& hex = jget(jobj(colors, TINT_KEYS[i]), colour.get_ref<const std::string&>());
        if (hex.is_string()) tint = color_hex(hex.get_ref<const std::string&>());
      }
    }
    // Set on every dressing, so that a tint from the previous look does not linger.
    s->set_modulate(tint);
    s->show();
  }
  // Textures and grids may have changed, so the current frame is applied again.
  apply_frame();
}

void LayeredCharacter::play(const std::string& anim, const std::string& facing) {
  for (const char* d : DIRS)
    if (facing == d) _facing = facing;
  // Asking for the running animation does not restart it, so play() can be called on every tick.
  if (anim != _anim && ANIMS.count(anim)) {
    _anim = anim;
    _index = 0;
    _timer = 0.0;
  }
  // Needed even when only the facing changed, since that selects another row.
  apply_frame();
}

const LayeredCharacter::Anim& LayeredCharacter::current() const {
  auto it = ANIMS.find(_anim);
  return it != ANIMS.end() ? it->second : ANIMS.at("idle");
}

int LayeredCharacter::frame() const {
  const Anim& a = current();
  int column = a.columns[size_t(_index) % a.columns.size()];
  int row = 0;
  for (size_t i = 0; i < DIRS.size(); ++i)
    if (_facing == DIRS[i]) row = int(i);
  // Facing "left" is row 2, and "walk" at index 1 is column 3: 2 * 12 + 3 = 27.
  return row * COLUMNS + column;
}

void LayeredCharacter::apply_frame() {
  int f = frame();
  for (Sprite* s : _layers) s->set_frame(f);
}

void LayeredCharacter::process(double dt) {
  _timer += dt;
  const Anim& a = current();
  // Each ANIMS entry needs a nonzero fps and at least one column, for this division and the modulo
  // below.
  double step = 1.0 / a.fps;
  // One column a frame at most, however long the frame was.
  if (_timer >= step) {
    // Subtracting keeps the remainder. "walk" has a step of 0.125 s, so a tick of 0.3 s moves one
    // column and leaves 0.175 s, enough for another on the next tick.
    _timer -= step;
    _index = (_index + 1) % int(a.columns.size());
    apply_frame();
  }
}

}  // namespace tw
