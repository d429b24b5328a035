#include "characters/emote_bubble.hpp"

#include <filesystem>

#include "characters/asset_name.hpp"
#include "core/game_data.hpp"
#include "core/paths.hpp"
#include "core/settings.hpp"
#include "engine/anim/tween.hpp"
#include "engine/audio/audio.hpp"
#include "engine/engine_textures.hpp"
#include "engine/scene/sprite.hpp"
#include "world/game_services.hpp"

namespace tw {

namespace {
constexpr const char* kBubblePicture = "assets/ui/bubble.png";
}

EmoteBubble::EmoteBubble(GameServices& services, std::string name)
    : Node2D(std::move(name)), _services(services) {
  set_z_index(DEPTH);
  hide();
  _bubble = make_child<Sprite>("Bubble");
  _icon = make_child<Sprite>("Icon");
  _icon->set_position({0.0f, -1.0f});
  _icon->set_scale({0.7f, 0.7f});
  if (const GameData* data = _services.data) {
    std::error_code ec;
    bool packaged = std::filesystem::exists(res_path(kBubblePicture), ec);
    _bubble->set_texture(EngineTextureSource::handle(packaged ? data->tex(kBubblePicture) : data->ui_icon("emote")));
  }
}

void EmoteBubble::show_emote(const std::string& name) {
  _emote = name;
  if (const GameData* data = _services.data)
    // A name that is not a plain file name shows the missing-picture square.
    _icon->set_texture(EngineTextureSource::handle(is_plain_asset_name(name) ? data->ui_icon(name) : data->tex("")));
  // The sequence runs on the tree's tweens; outside a tree there is nothing to pop.
  if (!is_inside_tree()) return;
  bool still = _services.settings && _services.settings->reduced_motion();
  // The earlier emote's sequence would hide this one at its own time: it ends here.
  if (_tween) _tween->kill();
  set_scale(still ? Vec2{1.0f, 1.0f} : Vec2{0.2f, 0.2f});
  Color m = modulate();
  m.a = 1.0f;
  set_modulate(m);
  show();
  _tween = create_tween();
  _tween->tween_property(this, props::scale(), Vec2{1.0f, 1.0f}, POP_SECONDS).set_trans(Trans::Back).set_ease(Ease::InOut);
  _tween->tween_interval(HOLD_SECONDS);
  _tween->tween_property(this, props::modulate_a(), 0.0f, FADE_SECONDS);
  _tween->tween_callback([this] {
    hide();
    Color c = modulate();
    c.a = 1.0f;
    set_modulate(c);
  });
  if (_services.audio) _services.audio->sfx("emote_pop");
}

}  // namespace tw
