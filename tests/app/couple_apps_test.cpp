// Two programs of one couple on one sandbox with the real relay, each with its world scene and
// HUD: a kiss asked for and kissed back, holding hands with the acceptor following, and a nap
// in one bed; after each, both mirrors hold the same synergy.
#include <gtest/gtest.h>

#include <string>

#include "app/app_fixture.hpp"
#include "characters/player_character.hpp"
#include "house/furniture_node.hpp"
#include "ui/hud/game_ui.hpp"
#include "ui/widgets/panel_container.hpp"
#include "ui/interface_link.hpp"
#include "world/area_view.hpp"
#include "world/world_root.hpp"

namespace tw {
namespace {

using namespace apptest;

class CoupleAppsTest : public AppTest {
 protected:
  // Both signed in, B joined A's world by its code, both in the game scene and online.
  void together() {
    a = &add("A");
    b = &add("B");
    for (Instance* in : {a, b}) ASSERT_TRUE(jbool(await(*in, in->app->auth().sign_in_with_google()), "ok"));
    ASSERT_TRUE(jbool(await(*a, a->app->net().save_character("Ann", Json::object())), "ok"));
    ASSERT_TRUE(jbool(await(*b, b->app->net().save_character("Bo", Json::object())), "ok"));
    Json created = await(*a, a->app->net().create_world("Our Place"));
    ASSERT_TRUE(jbool(created, "ok"));
    Json joined = await(*b, b->app->net().join_world(jstr(jobj(created, "invite"), "code")));
    ASSERT_TRUE(jbool(joined, "ok"));
    Json full = await(*a, a->app->net().get_world_state());
    // Through the router, as the screens end: the world scene and its HUD come with it.
    b->app->activate();
    b->app->router().world_ready(jget(joined, "state"));
    a->app->activate();
    a->app->router().world_ready(jget(full, "state"));
    ASSERT_TRUE(frames_until([&] { return hud(*a) && hud(*b) && hud(*a)->player() && hud(*b)->player(); }, 5.0));
    ASSERT_TRUE(frames_until(
        [&] {
          return a->app->partner().online && b->app->partner().online &&
                 a->app->partner().room == hud(*a)->area()->key && b->app->partner().room == hud(*b)->area()->key;
        },
        5.0));
  }
  static GameUI* hud(Instance& in) { return in.app->ui_link().hud.get(); }
  static int64_t synergy(Instance& in) { return jint(in.app->world().world(), "synergy", -1); }
  bool shows(Instance& in, const std::string& text) {
    for (const std::string& t : in.app->notify().visible_texts())
      if (t.find(text) != std::string::npos) return true;
    return false;
  }
  // B answers the prompt A's request brought, by its button.
  void accept_on_b(const std::string& button) {
    ASSERT_TRUE(frames_until([&] { return hud(*b)->prompt() != nullptr; }, 5.0));
    Node* found = hud(*b)->prompt()->find_child("Accept");
    auto* accept = dynamic_cast<ui::Button*>(found);
    ASSERT_NE(accept, nullptr);
    EXPECT_EQ(accept->text(), button);
    accept->press();
  }
  // The synergy after the moment, equal in both mirrors once the patches have travelled.
  void same_synergy(int64_t before) {
    EXPECT_TRUE(frames_until([&] { return synergy(*a) == synergy(*b) && synergy(*a) > before; }, 5.0))
        << synergy(*a) << " / " << synergy(*b) << " (was " << before << ")";
  }

  Instance* a = nullptr;
  Instance* b = nullptr;
};

TEST_F(CoupleAppsTest, AKissAskedForAndKissedBackCelebratesOnBothSides) {
  together();
  const int64_t before = synergy(*a);
  hud(*a)->request_couple("kiss");
  ASSERT_TRUE(frames_until([&] { return shows(*a, "Waiting for Bo..."); }, 3.0));
  accept_on_b("Kiss");
  PlayerCharacter* ann = hud(*a)->player();
  EXPECT_TRUE(frames_until([&] { return ann->lock_until() - ann->tree()->run_time() > 2.5; }, 5.0))
      << "the asker takes the kiss pose";
  // The toasts queue behind the earlier ones.
  EXPECT_TRUE(frames_until([&] { return shows(*a, "A little kiss"); }, 10.0));
  EXPECT_TRUE(frames_until([&] { return shows(*b, "A little kiss  +"); }, 10.0)) << "the gain for the one kissing back";
  same_synergy(before);
}

TEST_F(CoupleAppsTest, HoldingHandsTheAcceptorFollowsTheLeader) {
  together();
  const int64_t before = synergy(*a);
  hud(*a)->request_couple("hold_hands");
  accept_on_b("Take their hand");
  ASSERT_TRUE(frames_until([&] { return hud(*a)->hands_lead() && hud(*b)->player()->hand_follow; }, 5.0));
  same_synergy(before);
  // The leader walks off to the right; the follower's program walks after by itself.
  const float start = hud(*b)->player()->position().x;
  a->harness.key_down(Key::Right);
  frames(40);
  a->harness.key_up(Key::Right);
  frames(90);
  EXPECT_GT(hud(*b)->player()->position().x, start + 12.0f);
  EXPECT_TRUE(hud(*a)->holding_hands());
  EXPECT_TRUE(hud(*b)->holding_hands());
}

// The bed among the pieces of the room the HUD shows.
FurnitureNode* bed_of(GameUI* h) {
  AreaView* a = h ? h->area() : nullptr;
  if (!a || !a->entities) return nullptr;
  for (const auto& c : a->entities->children())
    if (auto* f = dynamic_cast<FurnitureNode*>(c.get()); f && f->fdef && f->fdef->bed) return f;
  return nullptr;
}

TEST_F(CoupleAppsTest, BothLyingDownInOneBedIsANapTogether) {
  together();
  // The bed is made first (the cleaning game's answer).
  std::string messy;
  for (const Json& spot : jarr(jobj(a->app->world().rooms(), "bedroom"), "spots"))
    if (jstr(spot, "type") == "messy_bed") messy = jstr(spot, "id");
  if (!messy.empty())
    ASSERT_TRUE(jbool(await(*a, a->app->net().action("clean", Json{{"room", "bedroom"}, {"spot", messy}})), "ok"));
  ASSERT_TRUE(frames_until([&] { return bed_of(hud(*a)) && bed_of(hud(*b)) &&
                                        bed_of(hud(*a))->get_prompt() == "Take a nap" &&
                                        bed_of(hud(*b))->get_prompt() == "Take a nap"; }, 5.0));
  const int64_t before = synergy(*a);
  hud(*a)->player()->walk_to_interact(bed_of(hud(*a)));
  ASSERT_TRUE(frames_until([&] { return b->app->partner().rest_kind == "sleep"; }, 10.0)) << "B sees A asleep";
  EXPECT_FALSE(shows(*a, "Napping together")) << "no nap alone";
  hud(*b)->player()->walk_to_interact(bed_of(hud(*b)));
  ASSERT_TRUE(frames_until([&] { return hud(*b)->player()->is_resting() == "sleep"; }, 10.0));
  EXPECT_EQ(hud(*a)->player()->is_resting(), "sleep");
  EXPECT_TRUE(frames_until([&] { return shows(*b, "Napping together") && shows(*a, "Napping together"); }, 10.0));
  same_synergy(before);
}

}  // namespace
}  // namespace tw
