/*
 * Plays the screens from the title to the invite code with real clicks, drags and typed keys, and
 * checks what they show. The script waits with arrive() for the router to come to rest on a screen
 * with an expected text before it acts there. choose() and click_field() find their target in the
 * live node tree at the moment of the call and report success as a bool, which the script hands to
 * check(). A failed check does not end the script, so one early failure tends to bring others
 * after it.
 */
#include "app/autotests/entry_flow.hpp"

#include <filesystem>
#include <functional>

#include "app/app.hpp"
#include "core/paths.hpp"
#include "core/world.hpp"
#include "engine/engine.hpp"
#include "ui/router.hpp"
#include "ui/widgets/widgets.hpp"

namespace tw {

Task<bool> EntryFlow::arrive(const std::string& text, double timeout) {
  // The text may show while a screen change still runs, so both conditions have to hold at once.
  // The two frames after it pass on a timeout too.
  const bool ok = co_await until([this, &text] { return !app.router().changing() && shows(text); }, timeout);
  co_await frames(2);
  co_return ok;
}

// Gives false when the current screen has no visible control of that name. True says that the
// click was made; whether the typing then lands in the field shows in a later check.
Task<bool> EntryFlow::click_field(const std::string& node_name) {
  Node* screen = app.engine().tree().current_screen();
  auto* field = screen ? dynamic_cast<ui::Control*>(screen->find_child(node_name)) : nullptr;
  if (!field || !field->is_visible_in_tree()) co_return false;
  co_await click_at(field->global_rect().center());
  co_return true;
}

// The picker is found by the text it shows now, and that text becomes the chosen item. "Day"
// therefore finds the picker once; after choosing "14" it would have to be looked up as "14".
Task<bool> EntryFlow::choose(const std::string& picker_text, const std::string& item_text) {
  auto* picker = dynamic_cast<ui::OptionButton*>(visible_text(picker_text));
  if (!picker) co_return false;
  co_await click_at(picker->global_rect().center());
  ui::Control* list = picker->popup() ? dynamic_cast<ui::Control*>(picker->popup()->find_child("List")) : nullptr;
  if (!list) co_return false;
  // A pass either clicks the item or drags once and measures again. The bound ends the search when
  // the list will not bring the item into view.
  for (int tries = 0; tries < 30; ++tries) {
    list->layout_now();
    const Rect2 room = list->global_rect();
    // The item among the list's rows.
    ui::Control* item = nullptr;
    std::vector<Node*> stack{list};
    while (!stack.empty() && !item) {
      Node* n = stack.back();
      stack.pop_back();
      auto* c = dynamic_cast<ui::Button*>(n);
      if (c && c->text() == item_text) item = c;
      for (const auto& k : n->children()) stack.push_back(k.get());
    }
    if (!item) co_return false;
    const Vec2 at = item->global_rect().center();
    // The item's centre has to lie more than 6 px inside the list's top and bottom edges, so a row
    // cut off at the border is dragged further in first.
    if (room.has_point(at) && at.y > room.pos.y + 6 && at.y < room.end().y - 6) {
      co_await click_at(at);
      co_return picker->text() == item_text;
    }
    // Drag the list's rows up toward the item (or down, when it lies above).
    const Vec2 mid = room.center();
    // A drag covers at most 0.6 of the list's height, so it starts and ends near the list. With a
    // list 200 high and an item 300 below its middle, the drags are 120 up, then 120 again; the
    // item is then 60 below the middle and gets clicked.
    const float dy = at.y > mid.y ? -std::min(room.size.y * 0.6f, at.y - mid.y) : std::min(room.size.y * 0.6f, mid.y - at.y);
    co_await drag(mid, mid + Vec2{0, dy}, 0.2);
  }
  co_return false;
}

Task<void> EntryFlow::script() {
  bool ok = false;
  const std::string play = "Play (offline sandbox, profile A)";
  // The program's start, as without a scripted run.
  app.router().go("title");
  ok = co_await arrive(play);
  check(ok, "the title screen offers the offline sandbox");
  shot("title");
  ok = co_await click_text(play);
  check(ok, "Play is pressed");

  ok = co_await arrive("A little about you");
  check(ok, "a new player is asked about themselves");
  // Pressed too early on purpose: the screen must stay and ask for the date, and the same button
  // has to work once the answers are in.
  ok = co_await click_text("Continue");
  check(ok, "Continue without answers");
  ok = co_await until([this] { return shows("Please choose your date of birth."); }, 3.0);
  check(ok, "without a date the screen asks for one");
  ok = co_await choose("Day", "14");
  check(ok, "the day is chosen");
  ok = co_await choose("Month", "March");
  check(ok, "the month is chosen");
  ok = co_await choose("Year", "1996");
  check(ok, "the year is chosen");
  ok = co_await click_text("Female");
  check(ok, "a gender is chosen");
  shot("about_you");
  ok = co_await click_text("Continue");
  check(ok, "Continue with the answers");

  ok = co_await arrive("Who are you in this little world?");
  check(ok, "the character creator opens");
  ok = co_await click_text("Next");
  check(ok, "Next without a name");
  ok = co_await until([this] { return shows("Pick a name first!"); }, 3.0);
  check(ok, "a name is asked for first");
  ok = co_await click_text("Random");
  check(ok, "a random look");
  ok = co_await click_field("Name");
  check(ok, "the name field takes the focus");
  co_await type("Ann");
  ok = co_await until([this] { return shows("Ann"); }, 2.0);
  check(ok, "the typed name shows");
  shot("creator");
  ok = co_await click_text("Next");
  check(ok, "Next with a name");

  ok = co_await arrive("Your little world");
  check(ok, "world selection opens");
  ok = co_await click_field("InviteCode");
  check(ok, "the code field takes the focus");
  co_await type("pine7");
  check(shows("PINE7"), "the typed code shows in capitals");
  ok = co_await click_text("Join");
  check(ok, "Join with a short code");
  ok = co_await until([this] { return shows("Codes look like PINE-7K2."); }, 3.0);
  check(ok, "a short code is refused");
  shot("world_select");
  ok = co_await click_text("Create our world");
  check(ok, "Create our world");

  ok = co_await arrive("Invite your partner");
  check(ok, "the invite screen opens");
  const std::string code = jstr(app.world().invite(), "code");
  // A lambda holding a text must not be a temporary of the awaited call (g++ 12 frees it twice).
  const std::function<bool()> code_shows = [this, code] { return !code.empty() && shows(code); };
  ok = co_await until(code_shows, 5.0);
  check(ok, "the invite code shows");
  check(jstr(app.world().world(), "status") == "waiting", "the world waits for the partner");
  std::string written;
  read_text_file((std::filesystem::path(app.user_data_dir()) / Router::DEV_INVITE_FILE).string(), written);
  check(written == code, "the code is kept for a second local player");
  co_await seconds(0.5);
  shot("invite");
}

}  // namespace tw
