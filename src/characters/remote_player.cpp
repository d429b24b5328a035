/*
 * Shows the partner from buffered position samples. On every frame update_from_sample takes one
 * and shows the figure only if the partner is online and the sample's room is the current one; the
 * interaction target is switched along with it. Position, depth, rotation and animation then
 * follow the sample, except that a sleeper takes its pose from the bed. Chat, emotes, pings and
 * carried items arrive separately, through signals connected in on_ready, and chat depends on
 * whether the figure is visible.
 */
#include "characters/remote_player.hpp"

#include "characters/emote_bubble.hpp"
#include "characters/layered_character.hpp"
#include "characters/partner_target.hpp"
#include "characters/thought_bubble.hpp"
#include "core/game_data.hpp"
#include "core/strings.hpp"
#include "core/world.hpp"
#include "engine/engine_textures.hpp"
#include "engine/scene/label2d.hpp"
#include "house/furniture_node.hpp"
#include "house/room_objects.hpp"
#include "multiplayer/partner.hpp"
#include "world/above_picture.hpp"
#include "world/area_view.hpp"
#include "world/fx.hpp"
#include "world/game_services.hpp"

namespace tw {

namespace {
// The interface's plum; the world keeps its own copy rather than reach into the theme.
constexpr Color kPlum = Color::rgba8(0x2b, 0x1d, 0x2e);

bool blank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }
}  // namespace

RemotePlayer::RemotePlayer(GameServices& services) : Node2D("Partner"), _s(services) {
  _character = make_child<LayeredCharacter>(services, "Look");
  _bubble = make_child<EmoteBubble>(services, "Emote");
  _bubble->set_position({0.0f, -34.0f});
  _tag = make_child<Label2D>("NameTag");
  _tag->set_position({-40.0f, -44.0f});
  _tag->set_box({0.0f, 0.0f, 80.0f, 10.0f});
  _tag->set_align(HAlign::Center);
  _tag->set_font_size(8);
  _tag->set_color(Color::white());
  _tag->set_outline(3, kPlum);
  _thought = make_child<ThoughtBubble>(services, "Chat");
  _thought->set_position({0.0f, -38.0f});
  _target = make_child<PartnerTarget>(services, *this);
  // Starts disabled and hidden; update_from_sample turns both around once a sample places the
  // partner in this room.
  _target->set_disabled(true);
  set_visible(false);
}

RemotePlayer::~RemotePlayer() = default;

void RemotePlayer::on_ready() {
  dress();
  if (World* w = _s.world) w->members_changed.connect(_links, [this] { dress(); });
  if (Partner* p = _s.partner) {
    p->said.connect(_links, [this](const std::string& text, bool final) { on_said(text, final); });
    p->emote_received.connect(_links, [this](const std::string& name) { _bubble->show_emote(name); });
    p->coop_ping.connect(_links, [this](const std::string& kind, const Json& payload) { on_ping(kind, payload); });
    p->carry_received.connect(_links, [this](const std::string& item) {
      if (_s.data) AbovePicture::show(this, EngineTextureSource::handle(_s.data->icon(item)), CARRY_SECONDS, 0);
    });
  }
}

void RemotePlayer::dress() {
  const Json partner = _s.world ? _s.world->partner() : Json::object();
  const Json& look = jget(partner, "appearance");
  // Without a look in the record the figure keeps the one it wears, while the name tag is set
  // either way.
  if (look.is_object()) _character->set_appearance(look);
  _tag->set_text(jstr(partner, "name"));
}

void RemotePlayer::on_said(const std::string& text, bool final) {
  // In view, the bubble shows text even while it is unfinished; out of view, only a final text
  // that is not blank becomes a notice.
  if (visible()) {
    _thought->show_text(text, final);
    return;
  }
  if (!final || blank(text)) return;
  const std::string name = _s.world ? _s.world->partner_name() : std::string("Your partner");
  _s.ui().info(fill("%s: %s", {name, text}), "note");
}

void RemotePlayer::on_ping(const std::string& kind, const Json& payload) {
  if (kind == "eat") {
    if (_s.data)
      AbovePicture::show(this, EngineTextureSource::handle(_s.data->tex("assets/sprites/fx/food_bowl.png")),
                         BOWL_SECONDS, ABOVE_DEPTH);
  } else if (kind == "couple_done" && jstr(payload, "kind") != "kiss") {
    Fx::hearts(_s, Ref<Node>(this), HEARTS_AT);
  }
}

void RemotePlayer::process(double) { update_from_sample(); }

void RemotePlayer::update_from_sample() {
  Partner* p = _s.partner;
  std::optional<PositionSample> sample;
  if (p) sample = p->buffer.sample();
  const bool here = p && p->online && sample && sample->room == current_room;
  set_visible(here);
  // Hidden, the partner can be neither focused nor tapped.
  _target->set_disabled(!here);
  if (!here) return;
  set_position({float(sample->pos.x), float(sample->pos.y)});
  std::string anim = sample->anim.empty() ? std::string("idle") : sample->anim;
  set_z_index(anim == "sit" || anim == "sleep" ? REST_DEPTH : 0);
  // Reset on every frame, so a partner who gets up is not left turned at the bed's angle.
  _character->set_rotation(0.0f);
  if (anim == "sleep")
    if (FurnitureNode* bed = partner_bed()) {
      // The bed's pose replaces the sampled position. PlayerCharacter passes true for its own
      // side; false asks for the partner's.
      const RestPiece::Pose pose = bed->sleep_pose(bed->sleeper_side(false));
      set_position(pose.pos);
      _character->set_rotation(pose.rot);
    }
  // A walk animation on a partner who is not moving would have the legs going on the spot.
  if (anim == "walk" && !sample->moving) anim = "idle";
  _character->play(anim, sample->facing.empty() ? std::string("down") : sample->facing);
}

FurnitureNode* RemotePlayer::partner_bed() const {
  const Partner* p = _s.partner;
  if (!p || p->rest_object.empty()) return nullptr;
  const AreaView* area = nullptr;
  // The figure may hang several levels below its area, so the climb goes on to the first AreaView
  // found.
  for (Node* n = parent(); n && !area; n = n->parent()) area = dynamic_cast<AreaView*>(n);
  FurnitureNode* bed = area && area->room_objects ? area->room_objects->node_for(p->rest_object) : nullptr;
  // Null leaves the caller with the sampled position; that covers a piece that is not found, is
  // not a bed or is about to be deleted.
  return bed && bed->fdef && bed->fdef->bed && !bed->is_queued_for_deletion() ? bed : nullptr;
}

}  // namespace tw
