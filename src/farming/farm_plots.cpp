/*
 * Turns the farm record into PlotNode children of the area's entities. setup picks the greenhouse
 * or garden form, connects the signals and the timer, and defers the first sync. sync works out
 * which ids the record calls for, frees and creates nodes until _nodes matches, and ends in
 * refresh, which keeps the set of nodes and only updates them. plant_at sends a request and plays
 * feedback without touching _nodes, so a new crop gets its node or tree form when sync next runs.
 */
#include "farming/farm_plots.hpp"

#include <algorithm>

#include "characters/player_character.hpp"
#include "core/analytics.hpp"
#include "core/clock.hpp"
#include "core/game_data.hpp"
#include "core/log.hpp"
#include "core/rules/game_rules.hpp"
#include "core/strings.hpp"
#include "core/world.hpp"
#include "engine/audio/audio.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/timer.hpp"
#include "farming/garden_cursor.hpp"
#include "farming/plot_node.hpp"
#include "networking/net.hpp"
#include "world/area_view.hpp"
#include "world/fx.hpp"
#include "world/game_services.hpp"

namespace tw {

namespace {

bool is_cell(const Json& xy) { return xy.is_array() && xy.size() >= 2 && xy[0].is_number() && xy[1].is_number(); }

}  // namespace

FarmPlots::FarmPlots(GameServices& services) : Node("FarmPlots"), _s(services) {}

FarmPlots::~FarmPlots() = default;

AreaView* FarmPlots::area() const { return _area.get(); }

GardenCursor* FarmPlots::cursor() const { return _cursor.get(); }

// Until this has set _area, sync returns at once. A greenhouse gets no cursor, so cursor() is null
// there and process does nothing.
void FarmPlots::setup(AreaView* area) {
  _area = area;
  greenhouse = area && jhas(area->def.raw, "greenhouse_plots");
  if (area && !greenhouse && area->entities) {
    auto* c = area->entities->make_child<GardenCursor>(_s, this);
    _cursor = c;
  }
  if (World* w = _s.world) {
    w->farm_changed.connect(_links, [this] { sync(); });
    w->features_changed.connect(_links, [this] { sync(); });
  }
  if (Clock* c = _s.clock) c->weather_changed.connect(_links, [this](const std::string&) { refresh(); });
  _timer = make_child<Timer>("Refresh");
  _timer->set_wait_time(REFRESH_SECONDS);
  _timer->timeout.connect(_links, [this] { refresh(); });
  _timer->start();
  call_deferred([this] { sync(); });
}

void FarmPlots::sync() {
  AreaView* a = _area.get();
  if (!a || !_s.world) return;
  const Json& farm = _s.world->farm();
  const Json& beds = jget(a->def.raw, "greenhouse_plots");
  std::map<int64_t, bool> wanted;  // id -> orchard
  if (greenhouse) {
    const int64_t listed = beds.is_array() ? int64_t(beds.size()) : 0;
    // With 12 beds listed and a cap of 10, ids 10000 to 10009 are wanted, planted or not.
    const int64_t cap = _s.data ? _s.data->cfg_int("greenhouse.plots", 10) : 10;
    for (int64_t i = 0; i < std::min(listed, cap); ++i) wanted[GREENHOUSE_BASE + i] = false;
  } else {
    for (const Json& t : jarr(farm, "tilled"))
      if (t.is_number()) wanted[t.get<int64_t>()] = false;
  }
  // Crops come after the tilled cells so that their orchard flag replaces the false set above. A
  // planted cell missing from "tilled" is added here, as is a crop in a listed bed past the cap.
  for (const Json& c : jarr(farm, "crops")) {
    if (!c.is_object() || !jhas(c, "plot")) continue;
    const int64_t id = jint(c, "plot");
    // One crop list serves both forms: plot 10003 is bed 3 in the greenhouse and is skipped in the
    // garden.
    if ((id >= GREENHOUSE_BASE) != greenhouse) continue;
    if (greenhouse) {
      const int64_t bed = id - GREENHOUSE_BASE;
      // A bed the area does not list has nowhere to stand; the other beds still show.
      if (!beds.is_array() || bed >= int64_t(beds.size()) || !is_cell(beds[size_t(bed)])) {
        log::warn("Greenhouse crop on bed " + std::to_string(bed) + " has no cell in " + a->key);
        continue;
      }
    }
    const CropDefinition* def = _s.data ? _s.data->crops.find(jstr(c, "crop")) : nullptr;
    wanted[id] = def && def->orchard;
  }

  for (auto it = _nodes.begin(); it != _nodes.end();) {
    PlotNode* n = it->second.get();
    auto w = wanted.find(it->first);
    // A PlotNode is given its orchard flag when it is made, so a cell that changes between crop
    // and tree needs a new node. Erasing the entry now, though queue_free removes the node later,
    // lets the loop below build the replacement in this same pass.
    if (!n || w == wanted.end() || n->orchard != w->second) {
      if (n) n->queue_free();
      it = _nodes.erase(it);
    } else {
      ++it;
    }
  }
  for (const auto& [id, orchard] : wanted) {
    if (_nodes.count(id)) continue;
    Cell cell;
    if (id >= GREENHOUSE_BASE) {
      const Json& xy = beds[size_t(id - GREENHOUSE_BASE)];
      cell = {xy[0].get<int64_t>(), xy[1].get<int64_t>()};
    } else {
      cell = GameRules::cell_xy(id);
    }
    auto* n = a->entities->make_child<PlotNode>(_s, id, cell, a, orchard);
    _nodes[id] = n;
  }
  refresh();
}

void FarmPlots::refresh() {
  for (auto& [id, ref] : _nodes)
    if (PlotNode* n = ref.get()) n->refresh();
}

// Null for an unknown id and also for one whose node is already gone.
PlotNode* FarmPlots::plot(int64_t id) const {
  auto it = _nodes.find(id);
  return it == _nodes.end() ? nullptr : it->second.get();
}

std::vector<PlotNode*> FarmPlots::plots() const {
  std::vector<PlotNode*> out;
  for (const auto& [id, ref] : _nodes)
    if (PlotNode* n = ref.get(); n && !n->is_queued_for_deletion()) out.push_back(n);
  return out;
}

void FarmPlots::process(double dt) {
  GardenCursor* c = _cursor.get();
  if (!c || !tree()) return;
  auto* player = dynamic_cast<PlayerCharacter*>(tree()->first_node_in_group(PlayerCharacter::GROUP));
  if (player && player->area() == _area.get()) c->follow(*player, dt);
}

// This object may be freed while the request is out, so the services reference and a Ref are taken
// before the await and members are reached through self after it. crop_id is passed by value to
// live as long as the coroutine.
Task<Json> FarmPlots::plant_at(int64_t plot_id, std::string crop_id) {
  GameServices& s = _s;
  Ref<FarmPlots> self(this);
  if (!s.net) co_return Json{{"ok", false}, {"error", "network"}};
  Json payload = Json::object();
  payload["plot"] = plot_id;
  payload["crop"] = crop_id;
  const Json answer = co_await s.net->action("plant", payload);
  if (!jbool(answer, "ok")) co_return answer;
  const CropDefinition* def = s.data ? s.data->crops.find(crop_id) : nullptr;
  const std::string used = jstr(jobj(answer, "result"), "used");
  // True when a harvested item was planted in place of a seed. Crops whose seed and harvest are
  // one item are left out, since using it is normal for them.
  if (def && !used.empty() && used == def->harvest_item && def->harvest_item != def->seed_item) {
    s.ui().hint("planted_crop", fill("No seeds left, so you planted one of your %s.", {ascii_lower(def->plural)}),
                "seed", 24.0);
  }
  if (s.audio) s.audio->sfx("plant");
  if (FarmPlots* f = self.get(); f && f->area()) {
    Cell cell;
    if (PlotNode* n = f->plot(plot_id)) {
      cell = n->cell;
    } else if (plot_id < GREENHOUSE_BASE) {
      cell = GameRules::cell_xy(plot_id);
    }
    Fx::dust(s, Ref<Node>(f->area()->entities),
             Vec2{float(cell.x * AreaView::TILE), float(cell.y * AreaView::TILE)} + Vec2{8.0f, 12.0f});
  }
  if (s.analytics) s.analytics->track_once("first_crop_planted");
  s.ui().notify_event("plant");
  co_return answer;
}

}  // namespace tw
