/*
 * Draws one row for each unlock in the game data, with an icon for its state, and requests the
 * purchase when the row's button is pressed. Each build works the rows out afresh from the world's
 * stars and owned unlocks; setup watches the wallet signal for changes to those. A press goes to
 * _unlock, whose answer handler announces the success and, for rooms and areas, reloads the area
 * the player is in.
 */
#include "ui/panels/unlocks_panel.hpp"

#include "core/game_data.hpp"
#include "core/strings.hpp"
#include "core/world.hpp"
#include "ui/panels/panel_tools.hpp"
#include "ui/ui_kit.hpp"
#include "world/game_services.hpp"
#include "world/world_root.hpp"

namespace tw {

using namespace ui;

UnlocksPanel::UnlocksPanel() : GamePanel("UnlocksPanel") {}

void UnlocksPanel::setup() {
  title_text = "Cozy Star unlocks";
  title_icon = "star";
  // Stars and unlocks travel in the world section, which the wallet signal announces.
  if (GameServices* s = panel_tools::services(*this); s && s->world) watch(s->world->wallet_changed);
}

void UnlocksPanel::build() {
  GameServices* s = panel_tools::services(*this);
  if (!s || !s->world || !s->data) return;
  const World& w = *s->world;
  const GameData& gd = *s->data;
  const int64_t stars = w.stars();
  body->add(UIKit::wrap_label(
      fill("Stars come from cleaning, goals, the Life Book and doing things together. You have %d.", {stars}),
      "SmallLabel", 480));
  const std::string highlight = jstr(args, "highlight");

  for (const auto& [id, u] : gd.unlocks) {
    const bool owned = w.has_unlock(id);
    const bool available = u.available();
    const std::string needs = u.requires_unlock();
    // An empty prerequisite never blocks. A blocked unlock stays in the list with a lock and names
    // what it needs.
    const bool blocked = !needs.empty() && !w.has_unlock(needs);
    std::string subtitle = u.description();
    if (blocked) {
      const UnlockEntry* other = gd.unlocks.find(needs);
      subtitle += fill(" (needs %s first)", {other ? other->name() : needs});
    }
    auto* r = row(UIKit::ui_icon(owned ? "check" : (!available || blocked) ? "lock" : "star"), u.name(), subtitle);
    r->set_name("Unlock_" + id);
    if (!highlight.empty() && id == highlight) r->set_modulate(r->modulate() * HIGHLIGHT);
    if (owned) {
      r->add(UIKit::label("Unlocked", "SmallLabel"))->set_v_size_flags(SizeShrinkCenter);
      continue;
    }
    r->add(UIKit::price(u.cozy_stars(), "stars"))->set_v_size_flags(SizeShrinkCenter);
    // The press comes long after this loop has moved on, so the callback carries its own copy of
    // the id.
    const std::string key = id;
    auto* b = r->add(UIKit::button(available ? "Unlock" : "Soon", [this, key] { _unlock(key); }, "PrimaryButton"));
    b->set_name("Buy");
    // Stars equal to the price are enough: with 5 stars a price of 5 can be bought and a price of
    // 6 cannot.
    b->set_disabled(!available || blocked || stars < u.cozy_stars());
    b->set_v_size_flags(SizeShrinkCenter);
  }
}

void UnlocksPanel::_unlock(const std::string& id) {
  Json payload = {{"unlock", id}};
  panel_tools::act<UnlocksPanel>(*this, "unlock", payload, [id](UnlocksPanel& p, const Json& a) {
    if (!jbool(a, "ok")) return;
    GameServices* s = panel_tools::services(p);
    const UnlockEntry* u = s && s->data ? s->data->unlocks.find(id) : nullptr;
    panel_tools::sfx("level_up");
    if (s) s->ui().success("Unlocked: " + (u ? u->name() : id), "star");
    // The doors and exits of the area behind follow the unlock.
    const std::string kind = u ? u->kind() : "";
    // Only these kinds reload the area; a failed request has already returned above and changes
    // nothing here.
    if (kind != "room" && kind != "area") return;
    WorldRoot* root = panel_tools::world_root(p);
    const std::string here = panel_tools::area_key(p);
    if (root && !here.empty()) root->load_area(here, "default");
  });
}

}  // namespace tw
