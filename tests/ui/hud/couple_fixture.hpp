#pragma once
// The HUD of a couple: the panel fixture's scripted gateway, a partner "Bo" in the mirror,
// and a relay socket on an in-memory wire, so a test reads the pings, live texts and emotes
// that went out and plays the partner's side by emitting what would come in.
#include <memory>
#include <string>
#include <vector>

#include "core/config.hpp"
#include "support/relay_wire.hpp"
#include "ui/panels/panel_fixture.hpp"

namespace tw::uitest {

class CoupleTest : public PanelTest {
 protected:
  CoupleTest() {
    RealtimeHooks rh;
    rh.user_id = [] { return std::string("me"); };
    rh.run_clock = [this] { return f.sched.now(); };
    rt = std::make_unique<Realtime>("A", true, rh, nullptr, [this] { return std::make_unique<test::WireSocket>(wire); });
    PartnerHooks ph;
    ph.user_id = [] { return std::string("me"); };
    ph.run_clock = [this] { return f.sched.now(); };
    partner = std::make_unique<Partner>(f.data, f.world, f.clock, *rt, ph);
    f.services.realtime = rt.get();
    f.services.partner = partner.get();
    rt->connect_world("w1");
    // Kitchen arrivals from the bedroom have their own spawn.
    AreaDefinition kitchen = *f.data.areas.find("kitchen");
    kitchen.raw["spawns"] = {{"default", {2, 2}}, {"from_bedroom", {10, 6}}};
    f.data.areas.set("kitchen", kitchen);
  }

  // The HUD in the area with Bo as the partner member (fields of both records given).
  GameUI& start_couple(const std::string& area = "bedroom", Json world = Json::object(), Json bo = Json::object(),
                       Json me = Json::object()) {
    Json w = {{"id", "w1"}, {"unlocks", Json::array()}, {"features", Json::object()}};
    for (auto it = world.begin(); it != world.end(); ++it) w[it.key()] = it.value();
    Json m = {{"user_id", "me"}, {"name", "Me"}, {"last_room", area}};
    for (auto it = me.begin(); it != me.end(); ++it) m[it.key()] = it.value();
    Json b = {{"user_id", "pa"}, {"name", "Bo"}};
    for (auto it = bo.begin(); it != bo.end(); ++it) b[it.key()] = it.value();
    Json rooms = {{"bedroom", {{"unlocked", true}}}, {"kitchen", {{"unlocked", true}}}};
    f.world.apply_full({{"world", w}, {"members", Json::array({m, b})}, {"rooms", rooms}});
    root = f.h.root()->make_child<WorldRoot>(f.services);
    auto made = std::make_unique<GameUI>(f.services);
    made->world_root = root;
    hud = root->add(std::move(made));
    f.h.step(2);
    wire->sent.clear();
    return *hud;
  }

  // Bo online in the room, standing dx pixels to the right of the player there.
  void bo_online(const std::string& room, float dx = 20.0f) {
    rt->presence_changed.emit(Json{{"pa", {{"name", "Bo"}, {"room", room}, {"protocol", Config::PROTOCOL}, {"user_id", "pa"}}}});
    partner->buffer.clear();
    const Vec2 me = hud->player() ? hud->player()->position() : Vec2{};
    partner->buffer.push(f.sched.now() - 1.0, {me.x + dx, me.y}, "down", "idle", room);
    f.h.step();
  }
  void bo_offline() {
    rt->presence_changed.emit(Json::object());
    f.h.step();
  }
  // What Bo's client would send us.
  void ping(const std::string& kind, Json payload = Json::object()) {
    partner->coop_ping.emit(kind, payload);
    f.h.step();
  }
  std::vector<Json> coop_sent(const std::string& kind) const {
    std::vector<Json> out;
    for (const Json& p : wire->of("coop"))
      if (jstr(p, "k") == kind) out.push_back(p);
    return out;
  }
  std::vector<std::string> infos() const {
    std::vector<std::string> out;
    for (const auto& t : pui.toasts) out.push_back(t.text);
    return out;
  }
  ui::Button* prompt_button(const std::string& name) {
    ui::PanelContainer* p = hud->prompt();
    return p ? find_button(p, name) : nullptr;
  }
  std::string prompt_text() {
    ui::PanelContainer* p = hud->prompt();
    Node* label = p ? p->find_child("Text") : nullptr;
    return label ? label->text() : "";
  }

  std::shared_ptr<test::Wire> wire = std::make_shared<test::Wire>();
};

}  // namespace tw::uitest
