/*
 * Shows the couple's progress and memories in tabs and sends two actions, claiming a chapter and
 * saving a memory. The tab field decides what build() draws: set_tab() changes it, redraws the tab
 * buttons and queues a refresh of the body. Both actions go through panel_tools::act, whose
 * callback gives feedback only when the answer is ok. Saving a memory first draws a frame and
 * writes it to the user's folder, because the payload states whether a picture exists. Chapters
 * come from the game data, and their progress from the world's rows.
 */
#include "ui/panels/life_book_panel.hpp"

#include <ctime>
#include <filesystem>
#include <system_error>

#include "core/game_data.hpp"
#include "core/strings.hpp"
#include "core/user_dir.hpp"
#include "core/world.hpp"
#include "engine/engine.hpp"
#include "engine/gfx/image.hpp"
#include "engine/gfx/renderer.hpp"
#include "ui/hud/game_ui.hpp"
#include "ui/panels/panel_tools.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_theme.hpp"
#include "world/game_services.hpp"

namespace tw {

using namespace ui;

namespace {

// Ten characters and the terminator take 11 bytes, so the buffer has room for a four-digit year.
std::string date_of(const std::tm& t) {
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &t);
  return buf;
}

}  // namespace

LifeBookPanel::LifeBookPanel() : GamePanel("LifeBookPanel") {}

// Fractions of a second are dropped by the cast, and a time that can't be converted gives an empty
// text. 0 becomes "1970-01-01".
std::string LifeBookPanel::utc_date(double unix_seconds) {
  std::time_t t = static_cast<std::time_t>(unix_seconds);
  std::tm parts{};
  if (!gmtime_r(&t, &parts)) return "";
  return date_of(parts);
}

// The same moment can fall on another day than in utc_date(): 0 is "1969-12-31" in a zone west of
// Greenwich.
std::string LifeBookPanel::local_date(double unix_seconds) {
  std::time_t t = static_cast<std::time_t>(unix_seconds);
  std::tm parts{};
  if (!localtime_r(&t, &parts)) return "";
  return date_of(parts);
}

void LifeBookPanel::setup() {
  title_text = "Our Life Book";
  title_icon = "book";
  if (GameServices* s = panel_tools::services(*this); s && s->world) {
    watch(s->world->life_book_changed);
    watch(s->world->quests_changed);
    watch(s->world->memories_changed);
    watch(s->world->wallet_changed);
  }
}

void LifeBookPanel::extra_header(HBoxContainer* row) {
  _tabs = row->add(UIKit::hbox(4));
  _tabs->set_name("Tabs");
  fill_header();
}

// The highlight is chosen when a button is made, so changing the tab means clearing the row and
// making the buttons again. Before extra_header() has run there is no row and nothing happens.
void LifeBookPanel::fill_header() {
  if (!_tabs) return;
  UIKit::clear(_tabs);
  panel_tools::fill_tabs(_tabs, {{"Story", "story"}, {"Memories", "memories"}, {"Stars", "unlocks"}}, tab,
                         [this](const std::string& k) { set_tab(k); });
}

void LifeBookPanel::set_tab(const std::string& key) {
  tab = key;
  fill_header();
  queue_refresh();
}

void LifeBookPanel::build() {
  if (tab == "unlocks") {
    // The reference to the HUD is copied out of the panel first, since after close() the panel's
    // own members should no longer be relied on.
    Ref<GameUI> hud = ui;
    close();
    if (GameUI* h = hud.get()) h->open_panel("unlocks");
    return;
  }
  if (tab == "memories") {
    _memories();
  } else {
    _story();
  }
}

void LifeBookPanel::_story() {
  GameServices* s = panel_tools::services(*this);
  if (!s || !s->world || !s->data) return;
  const World& w = *s->world;
  const Json& info = w.world();
  // XP is a running total, so the start of the level is subtracted from both numbers: with a start
  // of 50, a next level at 120 and 80 XP, the row reads "30 / 70".
  const int64_t start = jint(info, "xp_level_start", 0), next = jint(info, "xp_level_next", 50);
  const int64_t have = jint(info, "cozy_xp", 0) - start, need = next - start;
  auto* level = row(UIKit::ui_icon("home"), fill("Home level %d", {jint(info, "level", 1)}),
                    fill("%d / %d cozy XP to the next level (+1 Cozy Star)", {have, need}));
  level->set_name("Level");
  level->add(panel_tools::bar(double(have), double(std::max<int64_t>(need, 1)), 90));

  // Finished chapters shrink to their heading, and the first unclaimed one is drawn in full and
  // ends the loop. With only chapter 1 claimed, the list is the heading of 1 and all of 2; chapter
  // 3 stays hidden. This relies on the data listing chapters in story order.
  for (const ChapterEntry& ch : s->data->chapters) {
    const Json& book = w.chapter_row(ch.id());
    const bool claimed = jhas(book, "claimed_at");
    section(fill("CHAPTER %d  •  %s%s", {ch.number(), ascii_upper(ch.title()), claimed ? "  (done)" : ""}));
    if (claimed) continue;
    if (!ch.subtitle().empty()) body->add(UIKit::wrap_label(ch.subtitle(), "SmallLabel", 480));
    for (const Json& goal : ch.goals()) {
      const Json& q = w.quest_row(jstr(goal, "id"));
      const bool done = jhas(q, "completed_at");
      auto* line = body->add(UIKit::hbox(6));
      line->set_name("Goal");
      line->add(UIKit::icon(UIKit::ui_icon(done ? "check" : "leaf"), 14))->set_v_size_flags(SizeShrinkCenter);
      // The target comes from the quest's row, or from the goal's own count when the row has none,
      // and at last is 1.
      line->add(UIKit::label(fill("%s  (%d/%d)", {jstr(goal, "text"), jint(q, "progress", 0),
                                                   jint(q, "target", jint(goal, "count", 1))}),
                             done ? "" : "SmallLabel"));
    }
    const std::string id = ch.id();
    auto* b = body->add(UIKit::button(
        fill("Finish chapter (+%d stars, +%d coins)", {ch.reward_cozy_stars(), ch.reward_coins()}),
        [this, id] { _claim(id); }, "PrimaryButton", "book"));
    b->set_name("FinishChapter");
    // Completed and claimed are separate stamps: the button works from completed_at on, and
    // claimed_at later moves the loop on to the next chapter.
    b->set_disabled(!jhas(book, "completed_at"));
    break;
  }
}

void LifeBookPanel::_memories() {
  GameServices* s = panel_tools::services(*this);
  auto* save = body->add(UIKit::button("Save this moment as a memory", [this] { _save_memory(); }, "", "camera"));
  save->set_name("SaveMemory");
  // The conditional yields a temporary, which the const reference keeps alive to the end of the
  // method.
  const Json& list = s && s->world ? s->world->memories() : Json::array();
  if (!list.is_array() || list.empty()) {
    body->add(UIKit::label("Memories appear here as you build your life together.", "SmallLabel"));
    return;
  }
  for (const Json& m : list)
    row(UIKit::ui_icon("heart"), jstr(m, "title"),
        fill("%s  •  %s", {jstr(m, "description"), utc_date(jnum(m, "created_at"))}));
}

// Each step that fails returns an empty path, which the caller takes as "no picture"; a memory can
// still be saved without one.
std::string LifeBookPanel::save_screenshot(gfx::Renderer* renderer, const std::string& folder, int64_t unix_seconds) {
  if (!renderer) return "";
  gfx::Image frame;
  if (!renderer->read_pixels(frame) || !frame.valid()) return "";
  // Integer division rounds down, so a frame of 1281 by 721 becomes 640 by 360.
  gfx::Image half = gfx::scale_nearest(frame, frame.width / 2, frame.height / 2);
  if (!half.valid()) return "";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec || !std::filesystem::is_directory(folder, ec)) return "";
  // A second memory in the same second keeps the first picture.
  const std::string stem = (std::filesystem::path(folder) / std::to_string(unix_seconds)).string();
  std::string path = stem + ".png";
  // Counting starts at 2: if "1700000000.png" exists, "1700000000-2.png" is tried next, then "-3",
  // until a name is free.
  for (int n = 2; std::filesystem::exists(path, ec); ++n) path = stem + "-" + std::to_string(n) + ".png";
  return gfx::save_png(half, path) ? path : "";
}

std::string LifeBookPanel::_screenshot() {
  GameServices* s = panel_tools::services(*this);
  // The last frame's list drawn again: a presented window buffer holds nothing reliable.
  if (!s || !s->engine || !s->engine->render() || !ensure_user_data_dir()) return "";
  gfx::Renderer* r = s->engine->renderer();
  return save_screenshot(r, user_path("memories"), static_cast<int64_t>(std::time(nullptr)));
}

void LifeBookPanel::_save_memory() {
  GameServices* s = panel_tools::services(*this);
  const std::string room = panel_tools::area_key(*this);
  // The area stays null without services, data or a current area, and the title then says "house".
  const AreaDefinition* area = s && s->data && !room.empty() ? s->data->area(room) : nullptr;
  const std::string place = area ? ascii_lower(area->name) : "house";
  const std::string shot = _screenshot();
  // Only a flag about the picture goes into the payload; its path stays on this device. The
  // description uses the device's date, whereas the list shows created_at in UTC.
  Json payload = {{"title", fill("A cozy moment in the %s", {place})},
                  {"description", "Saved on " + local_date(double(std::time(nullptr)))},
                  {"metadata", {{"room", room}, {"local_screenshot", !shot.empty()}}}};
  panel_tools::act<LifeBookPanel>(*this, "save_memory", payload, [](LifeBookPanel& p, const Json& a) {
    if (!jbool(a, "ok")) return;
    if (GameServices* gs = panel_tools::services(p)) gs->ui().success("Memory saved.", "camera");
  });
}

// The button captured the chapter's id by value, so the claim names the chapter that was on screen
// when it was drawn.
void LifeBookPanel::_claim(const std::string& chapter) {
  Json payload = {{"chapter", chapter}};
  panel_tools::act<LifeBookPanel>(*this, "claim_chapter", payload, [](LifeBookPanel& p, const Json& a) {
    if (!jbool(a, "ok")) return;
    panel_tools::sfx("level_up");
    if (GameServices* gs = panel_tools::services(p))
      gs->ui().success("Chapter complete! A new page of your story begins.", "book");
  });
}

}  // namespace tw
