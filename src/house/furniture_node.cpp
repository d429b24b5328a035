#include "house/furniture_node.hpp"

#include <algorithm>

#include "auth/auth.hpp"
#include "characters/player_character.hpp"
#include "core/game_data.hpp"
#include "core/world.hpp"
#include "engine/engine_textures.hpp"
#include "engine/physics/physics.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite.hpp"
#include "house/spot_node.hpp"
#include "house/spots_view.hpp"
#include "multiplayer/partner.hpp"
#include "world/area_view.hpp"
#include "world/game_services.hpp"

namespace tw {

namespace {

constexpr float kHalfPi = 1.57079632679f;
// Where the pillow ends on the bed art: the quilt covers the rest.
constexpr float kQuiltSideCut = 16.0f;
constexpr float kQuiltRowCut = 21.0f;

}  // namespace

FurnitureNode::FurnitureNode(GameServices& services) : Interactable("Furniture"), _s(services) {
  set_process(false);
}

int64_t FurnitureNode::rot() const { return ((jint(data, "rot") % 4) + 4) % 4; }

Vec2i FurnitureNode::footprint() const { return fdef ? fdef->footprint(rot()) : Vec2i{1, 1}; }

Rect2i FurnitureNode::cells() const {
  const Vec2i fp = footprint();
  return {jint(data, "x"), jint(data, "y"), fp.x, fp.y};
}

std::string FurnitureNode::picture_path() const {
  const std::string t = type();
  const Json& art = _s.data ? jget(_s.data->furniture_art, t) : Json();
  if (!art.is_object()) return "assets/furniture/" + t + ".png";
  const std::string file = jstr(art, "file");
  const std::string side = jstr(art, "r1");
  return (rot() % 2 == 1 && !side.empty()) ? side : file;
}

void FurnitureNode::setup(const Json& record, AreaView* a) {
  data = record.is_object() ? record : Json::object();
  area = a;
  set_name("F_" + id());
  fdef = _s.data ? _s.data->furniture.find(type()) : nullptr;
  if (!fdef) return;

  const Vec2i fp = footprint();
  const float T = float(TILE);
  set_position({(float(jint(data, "x")) + float(fp.x) * 0.5f) * T, float(jint(data, "y") + fp.y) * T});

  _sprite = make_child<Sprite>("Picture");
  if (_s.data) _sprite->set_texture(EngineTextureSource::handle(_s.data->tex(picture_path())));
  _sprite->set_flip_h(mirrored());
  _sprite->anchor_bottom_center();
  highlight_target = Ref<CanvasItem>(_sprite);

  setup_shape({float(fp.x) * T, float(fp.y) * T}, {0.0f, -float(fp.y) * T * 0.5f});
  if (fdef->layer == "object") {
    _body = make_child<StaticBody>("Body");
    _body->set_rect_shape({float(fp.x) * T - 2.0f, float(fp.y) * T - 4.0f}, {0.0f, -float(fp.y) * T * 0.5f + 1.0f});
    _body->set_collision_layer(layer_bit(1));
    _body->set_collision_mask(0);
  }
  reach = 22.0f + 6.0f * float(std::max(fp.x, fp.y));
  set_process(fdef->bed);
}

void FurnitureNode::retire() {
  remove_from_group(GROUP);
  set_disabled(true);
  if (_body) _body->set_disabled(true);
  set_visible(false);
  queue_free();
}

std::string FurnitureNode::item_name() const { return _s.data ? _s.data->item_name(type()) : type(); }

// ------------------------------------------------------------------ beds

RestPiece::Pose FurnitureNode::sleep_pose(int side) const {
  const Vec2 at = position();
  const float s = float(side);
  switch (rot()) {
    case 1:
      return {at + Vec2{4.5f, -21.5f + 5.0f * s}, -kHalfPi};
    case 3:
      return {at + Vec2{-4.5f, -21.5f + 5.0f * s}, kHalfPi};
    default:
      return {at + Vec2{6.0f * s, -18.0f}, 0.0f};
  }
}

bool FurnitureNode::local_sleeps_here() const {
  SceneTree* t = tree();
  auto* me = t ? dynamic_cast<PlayerCharacter*>(t->first_node_in_group(PlayerCharacter::GROUP)) : nullptr;
  return me && me->is_resting() == "sleep" &&
         me->rest_on() == static_cast<const RestPiece*>(this);
}

bool FurnitureNode::partner_sleeps_here() const {
  const Partner* p = _s.partner;
  return p && p->online && p->rest_kind == "sleep" && !id().empty() && p->rest_object == id();
}

int FurnitureNode::sleeper_side(bool local) const {
  if (!local_sleeps_here() || !partner_sleeps_here()) return 0;
  std::string mine = _s.auth ? _s.auth->user_id() : std::string();
  if (mine.empty() && _s.world) mine = _s.world->my_user_id();
  const std::string theirs = _s.world ? jstr(_s.world->partner(), "user_id") : std::string();
  const int own = mine < theirs ? -1 : 1;
  return local ? own : -own;
}

bool FurnitureNode::in_use() const {
  if (local_sleeps_here()) return true;
  const AreaView* a = area.get();
  return partner_sleeps_here() && a && _s.partner->room == a->key;
}

void FurnitureNode::update_quilt() {
  const bool used = fdef && fdef->bed && _sprite && in_use();
  if (used && !_quilt) {
    _quilt = make_child<Sprite>("Quilt");
    _quilt->set_texture(_sprite->texture());
    _quilt->set_flip_h(mirrored());
    _quilt->set_z_index(QUILT_DEPTH);
    _quilt->set_centered(false);
    const Vec2 size = _sprite->frame_size();
    const float left = -size.x * 0.5f, top = -size.y;
    const float cut_w = std::max(0.0f, size.x - kQuiltSideCut);
    const float cut_h = std::max(0.0f, size.y - kQuiltRowCut);
    switch (rot()) {
      case 1:
        _quilt->set_region({kQuiltSideCut, 0.0f, cut_w, size.y});
        _quilt->set_offset({left + kQuiltSideCut, top});
        break;
      case 3:
        _quilt->set_region({kQuiltSideCut, 0.0f, cut_w, size.y});
        _quilt->set_offset({left, top});
        break;
      default:
        _quilt->set_region({0.0f, kQuiltRowCut, size.x, cut_h});
        _quilt->set_offset({left, top + kQuiltRowCut});
        break;
    }
  } else if (!used && _quilt) {
    Sprite* q = _quilt;
    _quilt = nullptr;
    q->queue_free();
  }
}

void FurnitureNode::process(double) { update_quilt(); }

// ------------------------------------------------------------------ use

SpotNode* FurnitureNode::messy_bed_spot() const {
  const AreaView* a = area.get();
  if (!a || !a->spots_view) return nullptr;
  for (const auto& [sid, ref] : a->spots_view->nodes) {
    SpotNode* n = ref.get();
    if (n && !n->is_queued_for_deletion() && jstr(n->data, "type") == "messy_bed") return n;
  }
  return nullptr;
}

std::string FurnitureNode::get_prompt() const {
  if (_s.ui().decorating()) return "Move " + item_name();
  if (fdef && fdef->station == "stove") return "Cook";
  if (fdef && !fdef->station.empty()) return "Use the " + item_name();
  if (fdef && fdef->bed) return messy_bed_spot() ? "Make the bed / sleep" : "Take a nap";
  if (fdef && fdef->seat) return "Sit down";
  return item_name();
}

std::string FurnitureNode::get_icon() const {
  if (_s.ui().decorating()) return "move";
  if (fdef && !fdef->station.empty()) return "cook";
  if (fdef && fdef->bed) return "sleepy";
  if (fdef && fdef->seat) return "happy";
  return "info";
}

bool FurnitureNode::can_interact() const {
  if (!fdef) return false;
  return _s.ui().decorating() || !fdef->station.empty() || fdef->bed || fdef->seat;
}

void FurnitureNode::interact(PlayerCharacter& player) {
  if (!fdef) return;
  UiLink& ui = _s.ui();
  if (ui.decorating()) {
    ui.select_existing(data);
  } else if (fdef->station == "stove") {
    ui.open("cooking");
  } else if (!fdef->station.empty()) {
    // Other stations open their own cooking list, as the station boards do.
    Json args = Json::object();
    args["station"] = fdef->station;
    ui.open("cooking", args);
  } else if (fdef->bed) {
    if (SpotNode* spot = messy_bed_spot()) {
      spot->interact(player);
    } else {
      player.rest("sleep", this);
    }
  } else if (fdef->seat) {
    player.rest("sit", this);
  }
}

}  // namespace tw
