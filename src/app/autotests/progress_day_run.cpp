/*
 * Plays through the goals, the Life Book, the unlocks, the map and a couple project by sending
 * keys and clicks and reading back what the interface shows. Each part opens its panel, waits for
 * it by name, checks its texts and closes it, so that the next part starts with no panel in the
 * way. A panel that fails to open skips only its own part. The helpers accept null controls, so a
 * missing button shows up as a failed check rather than a crash.
 */
#include "app/autotests/progress_day_run.hpp"

#include <filesystem>
#include <system_error>

#include "app/app.hpp"
#include "auth/auth.hpp"
#include "characters/player_character.hpp"
#include "core/user_dir.hpp"
#include "core/world.hpp"
#include "engine/engine.hpp"
#include "networking/net.hpp"
#include "ui/hud/game_ui.hpp"
#include "ui/panels/game_panel.hpp"
#include "ui/widgets/button.hpp"
#include "ui/widgets/scroll_container.hpp"
#include "world/area_view.hpp"
#include "world/interactable.hpp"
#include "world/world_root.hpp"

namespace tw {

namespace {

// Counts the entries of a folder through the error-code forms, which don't throw. A folder that
// doesn't exist yet counts as 0, as it may before the first memory is saved.
size_t files_in(const std::string& folder) {
  std::error_code ec;
  size_t n = 0;
  for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec))
    ++n;
  return n;
}

// A null parent, a missing child and a child that is no control all give null, so lookups can be
// chained without tests between them.
ui::Control* child_control(Node* under, const std::string& name) {
  return under ? dynamic_cast<ui::Control*>(under->find_child(name)) : nullptr;
}

}  // namespace

// A panel that is closing counts as gone, so during a hand-over from one panel to the next the old
// one is not taken for open.
GamePanel* ProgressDayRun::panel_named(const std::string& name) const {
  GameUI* hud = GameUI::instance.get();
  GamePanel* p = hud ? hud->current_panel() : nullptr;
  return p && p->name() == name && !p->closing() ? p : nullptr;
}

Task<bool> ProgressDayRun::panel_opens(const std::string& name) {
  const bool open = co_await until([&] { return panel_named(name) != nullptr; }, 3.0);
  // The card's opening grows it for a moment; clicks wait until it stands still.
  co_await seconds(0.3);
  co_return open;
}

// Clicks the middle of the control and gives the interface two frames to react. Returns false for
// null, without a click.
Task<bool> ProgressDayRun::click_control(ui::Control* c) {
  if (!c) co_return false;
  co_await click_at(c->global_rect().center());
  co_await frames(2);
  co_return true;
}

Task<void> ProgressDayRun::scroll_into_view(ui::Control* c) {
  auto* scroller = c ? dynamic_cast<ui::Control*>(c->parent()) : nullptr;
  while (scroller && !dynamic_cast<ui::ScrollContainer*>(scroller)) scroller = dynamic_cast<ui::Control*>(scroller->parent());
  if (!scroller) co_return;
  // The list may be rebuilt while it is dragged; the Ref then turns null and ends the loop, where
  // a plain pointer would dangle.
  Ref<ui::Control> target(c);
  for (int i = 0; i < 6 && target; ++i) {
    const Rect2 view = scroller->global_rect();
    const Vec2 at = target->global_rect().center();
    // The control's centre must be more than 4 units inside the list's top and bottom edges, so
    // that a click there lands on it.
    if (at.y > view.pos.y + 4 && at.y < view.end().y - 4) co_return;
    // The finger drags the list up to bring a lower row in.
    const float x = view.pos.x + view.size.x * 0.4f;
    // With a list from y 100 to 300 the finger goes from 292 to 108, nearly a full page a drag. At
    // most six drags are made.
    co_await drag({x, view.end().y - 8}, {x, view.pos.y + 8}, 0.3);
    co_await seconds(0.2);
  }
}

// Returns once no modal is open or after two seconds, whichever comes first.
Task<void> ProgressDayRun::close_panel() {
  co_await press(Key::Escape);
  co_await until([] { return !GameUI::modal_open(); }, 2.0);
}

Task<void> ProgressDayRun::script() {
  if (!co_await found_new_world()) co_return;

  Ref<WorldRoot> root(app.open_world_scene());
  const bool hud_up = co_await until([] { return GameUI::instance.alive(); }, 3.0);
  if (!check(root && hud_up, "the world scene shows with its HUD")) co_return;
  co_await seconds(0.5);

  // --- goals: the Q key, then the tabs ---
  co_await press(Key::Q);
  if (check(co_await panel_opens("QuestPanel"), "Q opens the goals")) {
    check(shows("Optional little goals. Skipping a day never costs anything."), "today's goals say they are optional");
    check(shows("Daily bonus"), "today's goals end with the daily bonus");
    shot("goals_today");
    co_await click_text("Big goals");
    co_await frames(3);
    GamePanel* p = panel_named("QuestPanel");
    // The panel is looked up again after the tab click instead of keeping a pointer across the
    // frames awaited.
    auto* tab = p ? dynamic_cast<ui::Button*>(p->header->find_child("Tab_long")) : nullptr;
    check(tab && tab->theme_type_variation() == "PrimaryButton", "the chosen tab is highlighted");
    check(!shows("Daily bonus"), "the big goals have no daily bonus");
    co_await close_panel();
  }

  // --- the Life Book: its story, a memory with its screenshot, and the stars ---
  GameUI* hud = GameUI::instance.get();
  // Without a HUD this clicks nothing, and the check below reports that the book didn't open.
  co_await click_control(hud ? child_control(hud->bottom_bar, "Life Book") : nullptr);
  if (check(co_await panel_opens("LifeBookPanel"), "the Life Book button opens the Life Book")) {
    check(shows("Home level 1"), "the story starts with the home level");
    check(shows("CHAPTER 1  •  ", true), "the first chapter shows");
    check(shows("Finish chapter (+", true), "the current chapter offers its finish");
    shot("life_book");
    co_await click_text("Memories");
    co_await frames(3);
    const std::string folder = user_path("memories");
    // Both counts are taken before the click, so the checks compare with what was there already: 3
    // files before must be 4 after.
    const size_t before = files_in(folder);
    const size_t memories = app.world().memories().size();
    co_await click_text("Save this moment as a memory");
    const bool saved_one = co_await until([&] { return app.world().memories().size() > memories; }, 5.0);
    check(saved_one, "saving a moment adds a memory");
    check(files_in(folder) == before + 1, "the memory's screenshot is in the memories folder");
    // With no memories the value is an empty Json, so index 0 of an empty list is never read. The
    // reference keeps the conditional's temporary alive.
    const Json& m = app.world().memories().empty() ? Json() : app.world().memories()[0];
    check(jstr(m, "title") == "A cozy moment in the bedroom", "the memory is named after the room");
    co_await frames(3);
    check(shows("A cozy moment in the bedroom"), "the new memory is listed");
    shot("memory_saved");
    co_await click_text("Stars");
    if (check(co_await panel_opens("UnlocksPanel"), "Stars hands over to the unlocks")) {
      check(shows("Stars come from cleaning, goals, the Life Book and doing things together.", true),
            "the unlocks say where stars come from");
      shot("unlocks");
    }
    // Stands outside the inner check, so it runs whether or not the unlocks took the book's place.
    co_await close_panel();
  }

  // --- the map: to the farm ---
  co_await press(Key::M);
  if (check(co_await panel_opens("MapPanel"), "M opens the map")) {
    GamePanel* p = panel_named("MapPanel");
    check(shows("You are here"), "the map marks where the player is");
    shot("map");
    // Looks for Go inside the farm's row, not in the whole panel, so another area's button can't
    // be picked.
    ui::Control* go = p ? child_control(p->body->find_child("Area_farm"), "Go") : nullptr;
    co_await scroll_into_view(go);
    co_await click_control(go);
    // The area's key alone is not enough: the trip must also be over before the farm is judged.
    const bool there = co_await until([&] { return root && !root->travelling() && root->area() && root->area()->key == "farm"; }, 5.0);
    check(there && !GameUI::modal_open(), "Go on the farm's row closes the map and travels to the farm");
    co_await seconds(0.4);
    shot("farm");
  }

  // Runs even when the map part failed; projects() looks for its board in whatever area is open.
  co_await projects(root);
}

// The Ref is taken by value, so the coroutine holds its own copy across its waits.
Task<void> ProgressDayRun::projects(Ref<WorldRoot> root) {
  AreaView* a = root ? root->area() : nullptr;
  if (!a) co_return;
  Interactable* board = nullptr;
  // The board is known by its prompt alone. The loop doesn't stop at a match, so the last one
  // counts.
  for (const auto& c : a->entities->children())
    if (auto* i = dynamic_cast<Interactable*>(c.get()); i && i->get_prompt() == "Couple projects") board = i;
  // Without the dressing's project board there is no way for a player to the projects.
  if (!board) co_return;
  Ref<Interactable> target(board);
  co_await click_at(app.engine().world_to_screen(board->global_position()));
  if (!check(co_await panel_opens("ProjectsPanel"), "the project board opens the couple projects")) co_return;
  check(shows("Building upkeep"), "the projects start with the building upkeep");
  shot("projects");
  // Read before the click, as the contribution is proved by the balance being lower afterwards.
  const int64_t coins = app.world().coins();
  ui::Control* add = visible_text("Add ", true);
  if (!check(add != nullptr && coins > 0, "a project offers the player's coins")) co_return;
  co_await click_control(add);
  GamePanel* p = GameUI::instance ? GameUI::instance->current_panel() : nullptr;
  // The panel stays the current one and is only hidden, so the wait below must test visible() as
  // well as the name.
  check(p && !p->visible(), "the panel steps aside while the player builds");
  const bool back = co_await until([&] { return panel_named("ProjectsPanel") && panel_named("ProjectsPanel")->visible(); }, 8.0);
  check(back, "the panel comes back after the contribution");
  check(app.world().coins() < coins, "the coins went into the project");
  check(shows("Chipped in: You ", true), "the player is listed among those who chipped in");
  shot("projects_after");
  co_await close_panel();
}

}  // namespace tw
