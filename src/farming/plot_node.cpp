#include "farming/plot_node.hpp"

#include <algorithm>
#include <cmath>

#include "characters/player_character.hpp"
#include "core/clock.hpp"
#include "core/game_data.hpp"
#include "core/rules/game_rules.hpp"
#include "core/scheduler.hpp"
#include "core/settings.hpp"
#include "core/strings.hpp"
#include "core/world.hpp"
#include "engine/audio/audio.hpp"
#include "engine/engine_textures.hpp"
#include "engine/scene/sprite.hpp"
#include "farming/farm_plots.hpp"
#include "networking/net.hpp"
#include "world/area_view.hpp"
#include "world/fx.hpp"
#include "world/game_services.hpp"
#include "world/tile_factory.hpp"

namespace tw {

namespace {

constexpr Color kWiltTint{0.85f, 0.78f, 0.55f, 1.0f};

gfx::Texture picture(const GameServices& s, const std::string& path) {
  return s.data ? EngineTextureSource::handle(s.data->tex(path)) : gfx::Texture{};
}

gfx::Texture ui_icon(const GameServices& s, const std::string& name) {
  return s.data ? EngineTextureSource::handle(s.data->ui_icon(name)) : gfx::Texture{};
}

void launch(const GameServices& s, Task<void> task) {
  if (s.scheduler) s.scheduler->spawn(std::move(task));
}

Json plot_args(int64_t id) {
  Json a = Json::object();
  a["plot"] = id;
  return a;
}

}  // namespace

PlotNode::PlotNode(GameServices& services, int64_t id, Cell c, AreaView* a, bool is_orchard)
    : Interactable("Plot_" + std::to_string(id)), index(id), cell(c), orchard(is_orchard), _s(services), _area(a) {
  reach = REACH;
  setup_shape({16, 16}, {0, -6});
}

AreaView* PlotNode::area() const { return _area.get(); }

void PlotNode::on_ready() {
  Interactable::on_ready();
  set_position({float(cell.x * 16 + 8), float(cell.y * 16 + 14)});
  _soil = make_child<Sprite>("Soil");
  _soil->set_texture(picture(_s, TileFactory::SHEET));
  _soil->set_position({0, -6});
  _soil->set_z_as_relative(false);
  _soil->set_z_index(SOIL_DEPTH);
  _crop = make_child<Sprite>("Crop");
  _crop->set_position({0, orchard ? -14.0f : -10.0f});
  _crop->hide();
  highlight_target = Ref<CanvasItem>(_crop);
  _badge = make_child<Sprite>("Badge");
  _badge->set_texture(ui_icon(_s, "rain"));
  _badge->set_position({0, -26});
  _badge->set_scale({0.75f, 0.75f});
  _badge->hide();
  refresh();
}

void PlotNode::refresh() {
  crop = _s.world ? _s.world->crop_now(index) : Json::object();
  state = crop.empty() ? "tilled" : jstr(crop, "status", "growing");
  if (!_soil) return;

  const bool thirsty = state == "thirsty";
  const bool dead = state == "dead";
  if (_s.tiles) {
    const Cell at = _s.tiles->coords(state == "tilled" || thirsty ? "soil_dry" : "soil_wet");
    _soil->set_region({float(at.x * 16), float(at.y * 16), 16, 16});
  }
  _soil->set_visible(!orchard || dead);

  const std::string crop_id = jstr(crop, "crop");
  const bool defined = _s.data && _s.data->crops.find(crop_id);
  if (crop.empty()) {
    _crop->hide();
  } else if (dead) {
    _crop->set_texture(picture(_s, "assets/sprites/crops/withered.png"));
    _crop->set_frames(1, 1);
    _crop->set_frame(0);
    _crop->set_position({0, -10});
    _crop->show();
  } else {
    _crop->set_texture(picture(_s, "assets/sprites/crops/" + crop_id + ".png"));
    // An undefined crop has no strip: its missing picture shows whole.
    _crop->set_frames(defined ? 4 : 1, 1);
    _crop->set_frame(defined ? int(std::clamp<int64_t>(jint(crop, "stage", 0), 0, 3)) : 0);
    _crop->set_position({0, orchard ? -14.0f : -10.0f});
    _crop->show();
  }
  // The focus tint takes the place of the wilting tint while focused.
  if (!focused()) _crop->set_modulate(wilting() ? kWiltTint : Color::white());
  _badge->set_visible(thirsty || dead);
  _badge->set_texture(ui_icon(_s, wilting() || dead ? "sick" : "rain"));
  if (state != "ready") {
    _sway = 0.0f;
    _crop->set_rotation(0.0f);
  }
}

bool PlotNode::wilting() const {
  if (state != "thirsty" || !jhas(crop, "wilts_at") || !jget(crop, "wilts_at").is_number()) return false;
  return _s.clock && _s.clock->now() >= jnum(crop, "wilts_at");
}

void PlotNode::process(double dt) {
  Interactable::process(dt);
  if (!_crop) return;
  const bool reduced = _s.settings && _s.settings->reduced_motion();
  if (state != "ready" || reduced) {
    _crop->set_rotation(0.0f);
    return;
  }
  _sway += SWAY_SPEED * float(dt);
  _crop->set_rotation(SWAY * std::sin(_sway));
}

std::string PlotNode::crop_name(bool plural) const {
  const std::string id = jstr(crop, "crop");
  const CropDefinition* def = _s.data ? _s.data->crops.find(id) : nullptr;
  if (!def) return plural ? id + "s" : id;
  return plural ? def->plural : def->name;
}

std::string PlotNode::get_prompt() const {
  if (state == "tilled") return "Plant seeds";
  if (state == "ready") return fill("Harvest the %s", {crop_name(true)});
  if (state == "dead") return "Clear the dried plant";
  const double now = _s.clock ? _s.clock->now() : 0.0;
  if (state == "thirsty") {
    std::string text = fill("Water the %s", {ascii_lower(crop_name(false))});
    const Json& can = _s.world ? jget(_s.world->me(), "water") : Json();
    if (!can.is_number() || can.get<double>() <= 0) {
      text += " (fill your can at the well)";
    } else if (jget(crop, "dies_at").is_number() && jnum(crop, "dies_at") - now < DRYING_SECONDS) {
      text += " (drying out!)";
    }
    return text;
  }
  if (jget(crop, "ready_at").is_number())
    return fill("%s: ready in %s", {crop_name(false), Clock::format_duration(jnum(crop, "ready_at") - now)});
  return fill("%s is growing", {crop_name(false)});
}

std::string PlotNode::get_icon() const {
  if (state == "tilled") return "seed";
  if (state == "thirsty") return "watering_can";
  if (state == "ready") return "basket";
  if (state == "dead") return "hoe";
  return "leaf";
}

void PlotNode::interact(PlayerCharacter& player) {
  refresh();
  UiLink& ui = _s.ui();
  if (state == "growing") {
    ui.open("plot", plot_args(index));
  } else if (state == "tilled") {
    Json a = plot_args(index);
    a["orchard"] = false;
    ui.open("seeds", a);
  } else if (state == "dead") {
    player.play_tool("hoe");
    launch(_s, clear_task(Ref<PlotNode>(this)));
  } else if (state == "thirsty") {
    const Json& can = _s.world ? jget(_s.world->me(), "water") : Json();
    if (!can.is_number() || can.get<double>() <= 0) {
      ui.warn(Net::message("need_water"), "water_drop");
      ui.open("plot", plot_args(index));
      return;
    }
    player.play_tool("watering_can");
    launch(_s, water_task(Ref<PlotNode>(this)));
  } else if (state == "ready") {
    player.play_tool("basket");
    launch(_s, harvest_task(Ref<PlotNode>(this), Ref<PlayerCharacter>(&player)));
  }
}

void PlotNode::plant(const std::string& crop_id) {
  AreaView* a = _area.get();
  FarmPlots* farm = a ? a->farm_view : nullptr;
  if (!farm) return;
  launch(_s, [](Ref<FarmPlots> f, int64_t id, std::string c) -> Task<void> {
    if (FarmPlots* fp = f.get()) co_await fp->plant_at(id, c);
  }(Ref<FarmPlots>(farm), index, crop_id));
}

Task<void> PlotNode::clear_task(Ref<PlotNode> self) {
  GameServices& s = self->_s;
  const int64_t id = self->index;
  if (!s.net) co_return;
  const Json answer = co_await s.net->action("clear_plot", plot_args(id));
  if (!jbool(answer, "ok")) co_return;
  if (PlotNode* n = self.get(); n && n->area())
    Fx::dust(s, Ref<Node>(n->area()->entities), n->position() + Vec2{0, -6});
  s.ui().hint("cleared_dead", "Cleared. Keep new plants watered so they don't dry out.", "leaf", 72.0);
}

Task<void> PlotNode::water_task(Ref<PlotNode> self) {
  GameServices& s = self->_s;
  if (!s.net) co_return;
  const Json answer = co_await s.net->action("water", plot_args(self->index));
  if (!jbool(answer, "ok")) co_return;
  if (s.audio) s.audio->sfx("water");
  if (PlotNode* n = self.get(); n && n->area())
    Fx::splash(s, Ref<Node>(n->area()->entities), n->position() + Vec2{0, -6});
  s.ui().notify_event("water");
}

Task<void> PlotNode::harvest_task(Ref<PlotNode> self, Ref<PlayerCharacter> player) {
  GameServices& s = self->_s;
  if (!s.net) co_return;
  const Json answer = co_await s.net->action("harvest", plot_args(self->index));
  if (!jbool(answer, "ok")) co_return;
  const Json& r = jobj(answer, "result");
  const std::string item = jstr(r, "item");
  const int64_t qty = jint(r, "qty");
  const int64_t left = jint(r, "left");
  if (s.audio) s.audio->sfx("harvest");
  if (PlayerCharacter* p = player.get(); p && !item.empty()) p->carry(item);
  if (PlotNode* n = self.get(); n && n->area()) {
    std::string text = fill("+%d %s", {qty, s.data ? s.data->item_name(item) : item});
    if (left > 0) text += fill("  (%d left)", {left});
    Fx::float_text(s, Ref<Node>(n->area()->entities), n->position() + Vec2{0, -20}, text);
  }
  UiLink& ui = s.ui();
  if (left > 0)
    ui.hint("harvest_left",
            fill("Your bag is full, so %d more wait on the plant. Sell, eat, cook or store some, then pick the rest.",
                 {left}),
            "bag", 1.0);
  if (jint(r, "wilted") > 0)
    ui.hint("wilted", "It wilted a little from thirst, so the harvest was smaller.", "sick", 24.0);
  if (jget(r, "coop").is_object()) ui.success("Harvesting together! Co-op bonus star.", "heart");
  ui.notify_event("harvest");
}

}  // namespace tw
