// The settings and profile panels over the HUD, drawn off-screen and compared with their
// pictures under tests/ui/golden.
#include <gtest/gtest.h>

#include <memory>
#include <map>
#include <string>

#include "core/paths.hpp"

#include "ui/hud/game_ui.hpp"
#include "ui/panels/game_panel.hpp"
#include "ui/panels/settings_panels.hpp"
#include "ui/widgets/scroll_container.hpp"
#include "ui_render/session_golden.hpp"

namespace tw {
namespace {

// A founder alone in a new world with the HUD showing the panel, scrolled to that fraction
// of its length, after pressing the button showing `then` (when given).
void open_panel(uitest::Session& s, const std::string& key, float scrolled, const std::string& then = "") {
  GameUI::register_panel(key, {});
  register_settings_panels();
  // A fixed id, dates and code, so the pictures are the same on every run and day.
  ASSERT_TRUE(write_text_file_atomic((s.dir.path / "sandbox_user_world_A.txt").string(),
                                     "5f0c2a9e-1b7d-4c3a-9e8f-2d6b7a1c0e44"));
  s.sign_in();
  ASSERT_TRUE(jbool(s.await(s.net->save_profile_details("1996-03-07", "female")), "ok"));
  ASSERT_TRUE(jbool(s.await(s.net->save_character("Wren", Json::object())), "ok"));
  Json created = s.await(s.net->create_world("Our Place"));
  ASSERT_TRUE(jbool(created, "ok"));
  s.router->profile = Json{{"birth_date", "1996-03-07"}, {"gender", "female"}};
  Json state = jget(created, "state");
  state["world"]["created_at"] = "2026-05-01T09:30:00Z";
  state["members"][0]["joined_at"] = "2026-05-01T09:30:00Z";
  state["invite"]["code"] = "FERN-VB5";
  s.router->world_ready(state);
  ASSERT_TRUE(s.settled_on("invite"));
  auto* hud = s.h.root()->add(std::make_unique<GameUI>(s.services));
  s.h.step(2);
  hud->open_panel(key);
  s.h.step(2);
  GamePanel* p = hud->current_panel();
  ASSERT_NE(p, nullptr);
  if (!then.empty()) {
    ASSERT_TRUE(s.press(then)) << then;
    s.h.step(2);
  }
  if (auto* scroller = dynamic_cast<ui::ScrollContainer*>(p->body->parent())) {
    s.h.step(2);
    scroller->set_scroll(scroller->max_scroll() * scrolled);
  }
  // Past the opening animation.
  s.h.advance(0.5);
}

TEST(AccountPanels, TheSettingsPanelMatchesItsGoldenPictures) {
  check_session_golden("settings_panel", [](uitest::Session& s) { open_panel(s, "settings", 0.0f); });
  check_session_golden("settings_panel_comfort", [](uitest::Session& s) { open_panel(s, "settings", 0.45f); });
  check_session_golden("settings_panel_world", [](uitest::Session& s) { open_panel(s, "settings", 0.75f); });
  check_session_golden("settings_panel_end", [](uitest::Session& s) { open_panel(s, "settings", 1.0f); });
}

// The packaged looks, so the character preview has its parts.
std::map<std::string, Json> with_looks() {
  std::map<std::string, Json> d = sandbox_test::docs();
  std::string text;
  EXPECT_TRUE(read_text_file(std::string(TANSY_SOURCE_DIR) + "/data/world/appearance.json", text));
  d["data/world/appearance.json"] = Json::parse(text);
  return d;
}

TEST(AccountPanels, TheProfilePanelMatchesItsGoldenPictures) {
  check_session_golden("profile_panel", [](uitest::Session& s) { open_panel(s, "profile", 0.0f); }, with_looks());
  check_session_golden("profile_panel_end", [](uitest::Session& s) { open_panel(s, "profile", 1.0f); }, with_looks());
}

TEST(AccountPanels, TheConfirmationAndTheAboutEditorMatchTheirGoldenPictures) {
  check_session_golden("settings_panel_confirm", [](uitest::Session& s) { open_panel(s, "settings", 0.0f, "Leave"); });
  check_session_golden("profile_panel_about", [](uitest::Session& s) { open_panel(s, "profile", 0.0f, "Change"); });
}

}  // namespace
}  // namespace tw
