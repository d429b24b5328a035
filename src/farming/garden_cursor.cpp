/*
 * Keeps a marker on the tile ahead of the player and acts on what that tile allows.
 * FarmPlots::process calls follow, which stores the tile in cell and the result of mode_for in
 * mode. The prompt, icon, focus test, interaction and drawing all read that stored mode, so they
 * agree with each other until the next follow step. Tilling goes out as a request from till_task,
 * while planting a tree is handed to the "seeds" screen.
 */
#include "farming/garden_cursor.hpp"

#include "characters/player_character.hpp"
#include "core/game_data.hpp"
#include "core/rules/game_rules.hpp"
#include "core/scheduler.hpp"
#include "core/strings.hpp"
#include "core/world.hpp"
#include "engine/audio/audio.hpp"
#include "engine/scene/canvas.hpp"
#include "farming/farm_plots.hpp"
#include "networking/net.hpp"
#include "world/area_view.hpp"
#include "world/fx.hpp"
#include "world/game_services.hpp"

namespace tw {

namespace {

// Rows grow downwards, so "up" is -1. Any value not named here, "down" included, gives the tile
// below.
Cell facing_step(const std::string& facing) {
  if (facing == "up") return {0, -1};
  if (facing == "left") return {-1, 0};
  if (facing == "right") return {1, 0};
  return {0, 1};
}

}  // namespace

GardenCursor::GardenCursor(GameServices& services, FarmPlots* farm)
    : Interactable("GardenCursor"), _s(services), _farm(farm) {
  reach = REACH;
  setup_shape({16, 16}, {0, -8});
  set_z_index(DEPTH);
}

// The mode is worked out again even when the tile is the same, because tools, seeds and plots can
// change while the player stands still. The position is the tile's bottom centre: tile (3, 2)
// gives (56, 48).
void GardenCursor::follow(PlayerCharacter& player, double dt) {
  _wait -= dt;
  if (_wait > 0.0) return;
  _wait = FOLLOW_SECONDS;
  const Cell here = AreaView::world_to_tile(player.position());
  const Cell step = facing_step(player.facing);
  const Cell tile{here.x + step.x, here.y + step.y};
  const std::string m = mode_for(tile);
  if (tile == cell && m == mode) return;
  cell = tile;
  mode = m;
  set_position({float(tile.x * 16 + 8), float(tile.y * 16 + 16)});
}

std::string GardenCursor::mode_for(Cell tile) const {
  FarmPlots* farm = _farm.get();
  AreaView* a = farm ? farm->area() : nullptr;
  if (!a || !_s.world || !_s.data) return "";
  // An existing plot is found through its node, so a newly tilled tile counts as taken once
  // FarmPlots::sync has run.
  if (farm->plot(GameRules::cell_id(tile.x, tile.y)) || _s.ui().decorating()) return "";
  if (!GameRules::garden_blocked(*_s.data, a->def.raw, _s.world->garden_state(), Rect{tile.x, tile.y, 1, 1}, "till")
           .empty())
    return "";
  const bool can_till = _s.world->qty("hoe") > 0;
  bool can_tree = false;
  for (const auto& [id, def] : _s.data->crops)
    if (def.orchard && !def.seed_item.empty() && _s.world->qty(def.seed_item) > 0) can_tree = true;
  const Json& farm_rec = _s.world->farm();
  // Only tilled cells count towards the limit, and reaching it rules out tilling but not trees.
  // With 12 tilled and a plot_count of 12, a player with a hoe gets "full", or "tree" if they also
  // hold an orchard seed.
  const bool full = int64_t(jarr(farm_rec, "tilled").size()) >= jint(farm_rec, "plot_count");
  if (can_till && can_tree) return full ? "tree" : "both";
  if (can_tree) return "tree";
  if (can_till) return full ? "full" : "till";
  return "";
}

Vec2 GardenCursor::stand_point() const { return global_position() + Vec2{0, -6}; }

std::string GardenCursor::get_prompt() const {
  if (mode == "till") return "Till soil here";
  if (mode == "full")
    return fill("All %d plots in use (unlock more, or clear one)", {_s.world ? jint(_s.world->farm(), "plot_count") : 0});
  if (mode == "tree") return "Plant a fruit tree here";
  if (mode == "both") return "Till soil or plant a tree";
  return "";
}

std::string GardenCursor::get_icon() const { return mode == "tree" ? "leaf" : "hoe"; }

bool GardenCursor::can_interact() const { return !mode.empty() && visible(); }

void GardenCursor::interact(PlayerCharacter& player) {
  if (mode == "full") {
    _s.ui().hint("plots_used",
                 "You're using all your plots. Unlock a bigger field, or turn an empty plot back into grass.", "hoe",
                 6.0);
  } else if (mode == "tree" || mode == "both") {
    Json a = Json::object();
    a["plot"] = GameRules::cell_id(cell.x, cell.y);
    a["orchard"] = true;
    a["can_till"] = mode == "both";
    _s.ui().open("seeds", a);
  } else if (mode == "till") {
    till(player);
  }
}

void GardenCursor::till(PlayerCharacter& player) {
  // Copied because follow can move the cursor to another tile before the answer arrives.
  const Cell at = cell;
  player.play_tool("hoe");
  if (_s.scheduler && _s.net) _s.scheduler->spawn(till_task(Ref<GardenCursor>(this), at));
}

// Static and holding a Ref, since the cursor may be freed during the await; s is fetched first so
// the sound and the event still work then. Only the dust needs the cursor, its farm and the area
// to be there still.
Task<void> GardenCursor::till_task(Ref<GardenCursor> self, Cell at) {
  GameServices& s = self->_s;
  Json payload = Json::object();
  payload["x"] = at.x;
  payload["y"] = at.y;
  const Json answer = co_await s.net->action("till", payload);
  if (!jbool(answer, "ok")) co_return;
  if (s.audio) s.audio->sfx("plant");
  if (GardenCursor* c = self.get(); c && c->_farm.get() && c->_farm->area())
    Fx::dust(s, Ref<Node>(c->_farm->area()->entities),
             Vec2{float(at.x * AreaView::TILE), float(at.y * AreaView::TILE)} + Vec2{8.0f, 12.0f});
  s.ui().notify_event("till");
}

void GardenCursor::set_focused(bool on) { Interactable::set_focused(on); }

void GardenCursor::draw(Canvas& canvas) {
  Interactable::draw(canvas);
  if (!focused() || mode.empty()) return;
  const Color c = mode == "full" ? Color{1.0f, 0.8f, 0.8f, 0.6f} : Color{1.0f, 1.0f, 1.0f, 0.75f};
  // The cursor stands on the tile's bottom centre.
  const Vec2 corners[4] = {{-8, -16}, {8, -16}, {8, 0}, {-8, 0}};
  // Each 16-pixel side gets four dashes, starting 4 pixels apart and about 2.2 long. The modulo
  // joins the last corner to the first.
  for (int side = 0; side < 4; ++side) {
    const Vec2 a = corners[side], b = corners[(side + 1) % 4];
    for (int i = 0; i < 4; ++i) {
      const float t0 = 0.25f * float(i), t1 = t0 + 0.14f;
      canvas.line(a + (b - a) * t0, a + (b - a) * t1, c, 1.0f);
    }
  }
}

}  // namespace tw
