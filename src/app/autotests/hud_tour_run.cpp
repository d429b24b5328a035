#include "app/autotests/hud_tour_run.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "app/app.hpp"
#include "auth/auth.hpp"
#include "characters/player_character.hpp"
#include "core/log.hpp"
#include "core/settings.hpp"
#include "core/world.hpp"
#include "engine/engine.hpp"
#include "networking/net.hpp"
#include "ui/hud/game_ui.hpp"
#include "ui/hud/touch_joystick.hpp"
#include "ui/panels/game_panel.hpp"
#include "ui/ui_kit.hpp"
#include "world/area_view.hpp"
#include "world/interactable.hpp"
#include "world/world_root.hpp"

namespace tw {

namespace {

// No in-game panel has come yet: for the tour, the keys of the bottom bar open a plain card,
// so the open, replace and close steps can be seen.
struct TourPanel : GamePanel {
  explicit TourPanel(std::string key) : GamePanel("TourPanel"), _key(std::move(key)) {}

 protected:
  void setup() override {
    title_text = "Tour: " + _key;
    title_icon = "bag";
  }
  void build() override {
    section("The panel opened by its key");
    for (int i = 1; i <= 3; ++i) row(UIKit::ui_icon("star"), "Row " + std::to_string(i), "A line under the title");
  }

 private:
  std::string _key;
};

// The keys whose factories are swapped for the tour. The mailbox is not among them, which is why
// the partner pill is later expected to open a panel titled "Mailbox" without the prefix.
const char* const kTourKeys[] = {"inventory", "quests", "map", "emotes", "profile", "lifebook", "settings"};

// Gives an empty string when there is no HUD or no open panel, so a comparison with an expected
// title simply fails instead of reading through null.
std::string panel_title() {
  GameUI* h = GameUI::instance.get();
  GamePanel* p = h ? h->current_panel() : nullptr;
  return p ? p->title_text : "";
}

// Half a pixel of slack on every side absorbs rounding from the interface scale: in a view 1280
// wide, a right edge at 1280.3 passes and one at 1281 fails.
bool on_screen(ui::Control* c, Vec2 view) {
  const Rect2 r = c->global_rect();
  return r.pos.x >= -0.5f && r.pos.y >= -0.5f && r.end().x <= view.x + 0.5f && r.end().y <= view.y + 0.5f;
}

}  // namespace

// A null control, such as a failed dynamic_cast in a caller, sends no click; the check after the
// call then reports the missing effect.
Task<void> HudTourRun::press_control(ui::Control* c) {
  if (!c) co_return;
  co_await click_at(c->global_rect().center());
}

Task<void> HudTourRun::script() {
  // A new player's way in: signed in to the sandbox, a character made, a world founded.
  if (!co_await found_new_world()) co_return;

  Ref<WorldRoot> root(app.open_world_scene());
  // Both the HUD and the player are awaited because the steps below read both. check() hands back
  // its condition, so a scene that never gets ready ends the run here.
  const bool live = co_await until([&] { return GameUI::instance && root && root->player(); }, 5.0);
  if (!check(live, "the world scene opens with the HUD")) co_return;
  Ref<GameUI> hud = GameUI::instance;
  co_await seconds(0.3);

  check(hud->layer() == GameUI::LAYER, "the HUD lies on layer 10");
  // Compared with the world's own counts rather than fixed numbers, so a change to the starting
  // coins or stars does not break the run.
  check(hud->coins_label->text() == std::to_string(app.world().coins()) &&
            hud->stars_label->text() == std::to_string(app.world().stars()),
        "the wallet pill shows the coins and stars");
  check(shows("Invite your partner"), "the partner pill invites the partner");
  const std::string t = hud->clock_label->text();
  // Only the form is checked, as the time itself varies: "07:30" has five characters with the
  // colon at index 2, while "7:30" would fail.
  check(t.size() == 5 && t[2] == ':', "the clock shows the time (" + t + ")");
  check(!hud->season_label->text().empty(), "the season is named (" + hud->season_label->text() + ")");
  check(hud->energy_label->text() == "100%" && hud->food_label->text() == "100%", "the meters read 100%");
  check(!hud->water_pill->visible(), "no water pill in the bedroom with an empty can");
  check(hud->joystick->is_visible_in_tree(), "the stick shows in the joystick control mode");
  check(std::abs(hud->interact_btn->modulate().a - 0.55f) < 0.01f, "the Interact button is dimmed with nothing in reach");
  shot("bedroom_hud");

  // The bag's own panel, before the tour's cards stand in for every key.
  co_await press_control(hud->bottom_bar->child(0) ? dynamic_cast<ui::Control*>(hud->bottom_bar->child(0)) : nullptr);
  co_await frames(2);
  check(panel_title() == "Inventory", "Inventory opens the bag");
  co_await press(Key::Escape);
  co_await frames(2);
  check(!GameUI::modal_open(), "Escape closes the bag");

  // register_panel returns the factory it replaces. Each is kept with its key so that the loop at
  // the end of the run can register it again.
  std::vector<std::pair<std::string, GameUI::PanelFactory>> old;
  for (const char* key : kTourKeys)
    old.emplace_back(key, GameUI::register_panel(key, [k = std::string(key)] { return std::make_unique<TourPanel>(k); }));

  co_await tour_buttons(hud.get());
  if (!hud) co_return;
  co_await tour_keys(hud.get());
  if (!hud || !root) co_return;
  co_await tour_stick(hud.get(), root.get());
  if (!hud || !root) co_return;

  root->travel("farm", "default");
  // Arrival means the travel has finished and the new area is in place; the root is tested inside
  // the condition because it runs again on later frames.
  const bool farm = co_await until([&] { return root && !root->travelling() && root->area() && root->area()->key == "farm"; }, 5.0);
  if (check(farm, "the farm is reached")) {
    co_await seconds(0.4);
    check(hud->water_pill->visible() && hud->water_label->text() == "0/6", "the water pill reads 0/6 on the farm");
    shot("farm_hud");
    co_await tour_interact(hud.get(), root.get());
  }
  if (!hud || !root) co_return;

  // The larger interface size.
  app.settings().set_value("ui_scale", 1.4);
  co_await frames(3);
  const Vec2 view = app.engine().viewport_size();
  // This tolerance is tight enough to need the scale in double precision: 1.4 rounded to a float
  // is already about 2.4e-8 away and would fail.
  check(std::abs(hud->scale() - 1.4) < 1e-9, "the interface size 1.4 scales the HUD");
  // The root is laid out in unscaled units, so a viewport 1280 pixels wide gives a root about
  // 914.3 wide at 1.4.
  check(std::abs(hud->root->size().x - view.x / 1.4f) < 1.0f, "the HUD root is the viewport divided by the scale");
  bool inside = true;
  // The casts give the braced list a single element type, which the loop needs in order to deduce
  // it.
  for (ui::Control* c : {static_cast<ui::Control*>(hud->bottom_bar), static_cast<ui::Control*>(hud->interact_btn),
                         static_cast<ui::Control*>(hud->partner_pill), static_cast<ui::Control*>(hud->clock_pill)})
    inside = inside && on_screen(c, view);
  check(inside, "at 1.4 the bar, the pills and the Interact button stay on screen");
  shot("farm_hud_1.4");
  co_await press(Key::I);
  check(panel_title() == "Tour: inventory", "I opens the inventory at 1.4");
  co_await seconds(0.2);
  shot("panel_1.4");
  co_await press(Key::Escape);
  co_await frames(2);
  app.settings().set_value("ui_scale", 1.0);
  co_await frames(3);

  // Puts back the factories saved above, so the keys no longer open the tour's cards.
  for (auto& [key, make] : old) GameUI::register_panel(key, make);
}

Task<void> HudTourRun::tour_buttons(GameUI* hud) {
  Ref<GameUI> h(hud);
  struct Entry {
    size_t index;
    const char* key;
  };
  // Each index is a child's position in the bottom bar, so inserting or moving a button there
  // means renumbering this table. Position 4 is not toured.
  const Entry entries[] = {{0, "inventory"}, {1, "quests"}, {2, "map"}, {3, "lifebook"}, {5, "profile"}, {6, "settings"}};
  for (const Entry& e : entries) {
    co_await press_control(dynamic_cast<ui::Control*>(h->bottom_bar->child(e.index)));
    co_await frames(2);
    if (!h) co_return;
    check(panel_title() == std::string("Tour: ") + e.key, std::string("the bottom bar opens ") + e.key);
    if (std::string(e.key) == "inventory") {
      co_await seconds(0.2);  // the card's opening
      shot("panel_inventory");
    }
    // The close button, the dimmer and the Escape key each close it.
    if (e.index % 3 == 0) {
      // The remainder by 3 picks the way to close: 0, 3 and 6 use the Close button, 1 the dimmer,
      // 2 and 5 Escape.
      co_await press_control(dynamic_cast<ui::Control*>(h->current_panel()->header->get_node("Close")));
    } else if (e.index % 3 == 1) {
      // A point right in the screen's corner, which must stay outside the card for the click to
      // land on the dimmer.
      co_await click_at({3, 3});
    } else {
      co_await press(Key::Escape);
    }
    co_await frames(2);
    if (!h) co_return;
    check(!GameUI::modal_open(), std::string("the ") + e.key + " panel closes");
  }

  co_await press_control(h->emote_btn);
  co_await frames(2);
  check(panel_title() == "Tour: emotes", "the emote button opens the emotes");
  co_await press(Key::Escape);
  co_await press_control(h->energy_pill);
  co_await frames(2);
  check(panel_title() == "Tour: profile", "the energy meter opens the profile");
  co_await press(Key::Escape);
  co_await press_control(h->food_pill);
  co_await frames(2);
  check(panel_title() == "Tour: profile", "the food meter opens the profile");
  co_await press(Key::Escape);
  co_await frames(2);

  // The partner pill opens the notes while the world has no partner.
  co_await press_control(h->partner_pill);
  co_await frames(2);
  check(panel_title() == "Mailbox", "the partner pill opens the mailbox while there is no partner");
  co_await press(Key::Escape);
  co_await frames(2);

  // Decorate starts the mode, whose bar stands in for the bottom bar until Done.
  co_await press_control(h->decorate_btn);
  co_await frames(2);
  check(GameUI::decorating() && !h->bottom_bar->visible(), "the Decorate button starts decorating");
  // click_text answers whether it found the text, so this one line both checks for the button and
  // presses it.
  check(co_await click_text("Done"), "the decorating bar offers Done");
  co_await frames(2);
  if (!h) co_return;
  check(!GameUI::decorating() && h->bottom_bar->visible(), "Done brings the bottom bar back");

  co_await press_control(h->collapse_btn);
  co_await frames(2);
  check(h->collapsed() && !h->bottom_bar->visible() && !h->emote_btn->visible(), "the collapse button hides the bar");
  check(app.settings().get_bool("hud_collapsed"), "the collapsed HUD is remembered");
  shot("collapsed");
  // The second press also leaves the bar showing for the tours that follow.
  co_await press_control(h->collapse_btn);
  co_await frames(2);
  check(!h->collapsed() && h->bottom_bar->visible(), "the collapse button shows the bar again");
}

Task<void> HudTourRun::tour_keys(GameUI* hud) {
  Ref<GameUI> h(hud);
  struct Case {
    Key key;
    const char* title;
  };
  const Case cases[] = {{Key::I, "Tour: inventory"}, {Key::Tab, "Tour: inventory"}, {Key::Q, "Tour: quests"},
                        {Key::M, "Tour: map"},       {Key::T, "Tour: emotes"}};
  for (const Case& c : cases) {
    co_await press(c.key);
    co_await frames(1);
    if (!h) co_return;
    check(panel_title() == c.title, std::string("a key opens \"") + c.title + "\"");
  }
  // The last one replaced the others; Escape closes it.
  co_await press(Key::Escape);
  co_await frames(2);
  check(!GameUI::modal_open(), "Escape closes the open panel");
  co_await press(Key::H);
  check(GameUI::decorating() && !GameUI::modal_open(), "H starts decorating");
  co_await press(Key::H);
  check(!GameUI::decorating(), "H again stops it");
}

Task<void> HudTourRun::tour_stick(GameUI* hud, WorldRoot* root) {
  Ref<GameUI> h(hud);
  Ref<WorldRoot> r(root);
  PlayerCharacter* p = r->player();
  const Vec2 from = p->position();
  const Vec2 centre = h->joystick->global_rect().center();
  // The offset is 40 HUD units turned into screen pixels: 40 pixels at scale 1.0, 56 at 1.4.
  const Vec2 to = centre + Vec2{40, 0} * float(h->scale());
  app.engine().push_input(InputEvent::touch(InputEvent::Type::TouchDown, 0, centre));
  co_await frames(1);
  // The finger moves a tenth of the way each frame, 4, 8 and so on up to 40 pixels at scale 1.0,
  // like a drag rather than a jump. Touch id 0 is used from down to up, so it stays one finger.
  for (int i = 1; i <= 10; ++i) {
    app.engine().push_input(InputEvent::touch(InputEvent::Type::TouchMove, 0, centre + (to - centre) * (float(i) / 10)));
    co_await frames(1);
  }
  if (!h || !r) co_return;
  check(h->joystick_active(), "the stick is held");
  check(h->joystick->vector().x > 0.9f, "the stick points right");
  co_await seconds(0.5);
  if (!h || !r) co_return;
  shot("stick_held");
  app.engine().push_input(InputEvent::touch(InputEvent::Type::TouchUp, 0, to));
  co_await frames(3);
  if (!h || !r) co_return;
  // The player is fetched again because the coroutine has been suspended since the first pointer
  // was taken.
  p = r->player();
  check(p && p->position().x > from.x + 8, "dragging the stick walks the player right");
  // Releasing has to clear both the stick's held state and the vector the player walks by; a
  // vector left behind would keep the player moving.
  check(!h->joystick_active() && p && p->joystick_vector == Vec2(0, 0), "letting go stops the player");
}

Task<void> HudTourRun::tour_interact(GameUI* hud, WorldRoot* root) {
  Ref<GameUI> h(hud);
  Ref<WorldRoot> r(root);
  // Whatever the player can use here, nearest first.
  std::vector<Ref<Interactable>> found;
  // A std::function so that the lambda can call itself. It gathers in tree order, a parent before
  // its children, and takes only objects usable at this moment.
  std::function<void(Node*)> collect = [&](Node* n) {
    if (auto* it = dynamic_cast<Interactable*>(n); it && it->can_interact()) found.emplace_back(it);
    for (const auto& c : n->children()) collect(c.get());
  };
  collect(r->area());
  // An area with nothing to use is logged and passed over, not counted as a failure.
  if (found.empty()) {
    log::info("Autotest " + scenario() + ": nothing usable in this area yet");
    co_return;
  }
  int used = 0;
  for (Ref<Interactable>& target : found) {
    // used grows only for targets the player really reached, so the tour stops after three
    // successful uses, not three attempts.
    if (used >= 3 || !h || !r) break;
    if (!target) continue;
    // A tap on the object walks there and uses it; the Interact button then names it.
    const Vec2 at = app.engine().world_to_screen(target->global_position());
    co_await tap_at(at);
    // The condition is also true when the scene or HUD is gone, which ends the wait at once
    // instead of after six seconds; the next line then leaves.
    const bool focused = co_await until([&] { return !r || !h || (r->player() && r->player()->focused.get() == target.get()); }, 6.0);
    if (!h || !r) co_return;
    // The tap may already have opened a panel by using the object, so it is closed before the
    // label is read and the button pressed.
    if (GameUI::modal_open()) co_await press(Key::Escape);
    if (!focused || !target) continue;
    const std::string prompt = target->get_prompt();
    check(h->prompt_label->text() == prompt, "the Interact button names " + target->name() + " (" + prompt + ")");
    shot("interact_" + std::to_string(++used));
    co_await press_control(h->interact_btn);
    co_await seconds(0.4);
    if (!h) co_return;
    if (GameUI::modal_open()) co_await press(Key::Escape);
    co_await frames(2);
  }
}

}  // namespace tw
