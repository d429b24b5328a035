/*
 * Feeds a fake partner's reports and messages to the avatar that stands for the other player, and
 * checks what it shows. Avatar wires a Realtime and a Partner to the harness's run clock and hands
 * the partner to the avatar through the services. Position, pose and room travel through the
 * partner's sample buffer and need frames to take effect, while chat, emotes and pings are signals
 * that the tests emit directly. The avatar's current_room decides whether a reported partner is
 * here or elsewhere.
 */
#include "characters/remote_player.hpp"

#include <gtest/gtest.h>

#include "characters/emote_bubble.hpp"
#include "characters/layered_character.hpp"
#include "characters/partner_target.hpp"
#include "characters/thought_bubble.hpp"
#include "engine/scene/label2d.hpp"
#include "engine/scene/sprite.hpp"
#include "multiplayer/partner.hpp"
#include "networking/realtime.hpp"
#include "support/dressing_fixture.hpp"

namespace tw {
namespace {

// partner is built on a reference to *rt, so rt is declared first and destroyed last. The clock
// hooks capture this, so an Avatar has to stay where it was built.
struct Avatar : test::DressingFixture {
  std::unique_ptr<Realtime> rt;
  std::unique_ptr<Partner> partner;
  RemotePlayer* avatar = nullptr;

  Avatar() {
    RealtimeHooks rh;
    rh.run_clock = [this] { return f.h.engine().run_time(); };
    rt = std::make_unique<Realtime>("A", true, rh, nullptr, nullptr);
    PartnerHooks ph;
    ph.run_clock = [this] { return f.h.engine().run_time(); };
    partner = std::make_unique<Partner>(f.data, f.world, f.clock, *rt, ph, "linux");
    // The partner must be in the services before the avatar is made, since the avatar receives
    // them in its constructor.
    f.services.partner = partner.get();
    load();
    avatar = f.h.root()->make_child<RemotePlayer>(f.services);
    avatar->current_room = "kitchen";
  }
  // The partner reported standing there for a while.
  void report(Vec2 at, const std::string& anim, const std::string& room, double seconds = 0.4) {
    // Reporting also brings the partner online, so a test that wants an offline partner has to
    // clear the flag afterwards. One sample goes in per frame, about 24 in 0.4 s, all at the same
    // point, which lets the shown position settle exactly on the reported one.
    partner->online = true;
    const double until = f.h.engine().run_time() + seconds;
    while (f.h.engine().run_time() < until) {
      partner->buffer.push(f.h.engine().run_time(), {at.x, at.y}, "left", anim, room);
      f.h.step();
    }
  }
};

TEST(RemotePlayer, ShowsThePartnerOnlyWhileOnlineAndInTheSameRoom) {
  Avatar d;
  d.f.h.step();
  EXPECT_FALSE(d.avatar->visible()) << "hidden until the first sample shows the partner here";
  EXPECT_EQ(d.avatar->tag()->text(), "Robin");
  EXPECT_EQ(d.avatar->tag()->position(), Vec2(-40, -44));
  EXPECT_EQ(d.avatar->tag()->outline_size(), 3);

  d.report({80, 60}, "idle", "kitchen");
  EXPECT_TRUE(d.avatar->visible());
  EXPECT_EQ(d.avatar->position(), Vec2(80, 60));
  EXPECT_TRUE(d.avatar->target()->can_interact());
  EXPECT_EQ(d.avatar->target()->get_prompt(), "Talk & more with Robin");
  EXPECT_EQ(d.avatar->target()->get_icon(), "heart");

  d.report({80, 60}, "idle", "farm");
  EXPECT_FALSE(d.avatar->visible()) << "another room";
  EXPECT_FALSE(d.avatar->target()->can_interact());
  d.report({80, 60}, "idle", "kitchen");
  // The latest samples still place the partner in the kitchen, so the flag alone has to hide the
  // avatar.
  d.partner->online = false;
  d.f.h.step();
  EXPECT_FALSE(d.avatar->visible()) << "offline";
}

TEST(RemotePlayer, ChatGoesToTheBubbleOrAsAToastOnlyWhenFinalWhileHidden) {
  Avatar d;
  d.report({80, 60}, "idle", "farm");
  ASSERT_FALSE(d.avatar->visible());
  // Of the three texts, the first is unfinished and the second is blank, which leaves one toast.
  d.partner->said.emit("hel", false);
  d.partner->said.emit("   ", true);
  d.partner->said.emit("hello there", true);
  ASSERT_EQ(d.f.ui.toasts.size(), 1u);
  EXPECT_EQ(d.f.ui.toasts[0].text, "Robin: hello there");
  EXPECT_EQ(d.f.ui.toasts[0].icon, "note");

  d.report({80, 60}, "idle", "kitchen");
  ASSERT_TRUE(d.avatar->visible());
  d.partner->said.emit("on my way", true);
  EXPECT_EQ(d.avatar->thought()->shown_text(), "on my way");
  EXPECT_EQ(d.f.ui.toasts.size(), 1u);
  d.partner->emote_received.emit("heart");
  EXPECT_EQ(d.avatar->bubble()->emote(), "heart");
}

TEST(RemotePlayer, RestingPosesDrawAtTheirDepthAndAStandingWalkIsIdle) {
  struct Case {
    const char* anim;
    bool moving;
    const char* shown;
    int depth;
  };
  // sit and sleep are raised to depth 2. A walk without movement and an empty name both become
  // idle, while other poses such as wave pass through unchanged.
  const Case cases[] = {{"sit", false, "sit", 2},   {"sleep", false, "sleep", 2}, {"walk", false, "idle", 0},
                        {"walk", true, "walk", 0},  {"wave", false, "wave", 0},   {"", false, "idle", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.anim);
    Avatar d;
    if (c.moving) {
      // Two reports apart: the sample between them is moving.
      d.partner->online = true;
      for (int i = 0; i < 40; ++i) {
        // Two pixels further on each frame, and no pause before the checks, so the newest samples
        // still differ in position.
        d.partner->buffer.push(d.f.h.engine().run_time(), {40.0 + i * 2.0, 60}, "right", c.anim, "kitchen");
        d.f.h.step();
      }
    } else {
      d.report({50, 70}, c.anim, "kitchen");
      EXPECT_EQ(d.avatar->position(), Vec2(50, 70)) << "at the reported position";
    }
    EXPECT_EQ(d.avatar->character()->anim(), c.shown);
    EXPECT_EQ(d.avatar->z_index(), c.depth);
    EXPECT_FLOAT_EQ(d.avatar->character()->rotation(), 0.0f);
  }
}

TEST(RemotePlayer, TheBowlShowsForItsTimeAndAKissBringsNoHearts) {
  Avatar d;
  d.report({80, 60}, "idle", "kitchen");
  auto aboves = [&] {
    int n = 0;
    // Bowls and carried items share the child name Above, so this counts both kinds.
    for (const auto& c : d.avatar->children()) n += c->name() == "Above";
    return n;
  };
  d.partner->coop_ping.emit("eat", Json::object());
  ASSERT_EQ(aboves(), 1);
  auto* bowl = dynamic_cast<Sprite*>(d.avatar->find_child("Above", false));
  EXPECT_EQ(bowl->position(), Vec2(0, -30));
  EXPECT_EQ(bowl->z_index(), 25);
  d.partner->carry_received.emit("apple");
  EXPECT_EQ(aboves(), 2) << "several may overlap";
  // The bowl pointer must not be used from here on, as its sprite leaves the avatar. At 2.0 s the
  // item's 1.6 s and fade are over while the bowl, held until 1.8 s, is still fading; by 2.2 s it
  // has gone too. That fits a shared fade of more than 0.2 and at most 0.4 s.
  d.f.h.advance(2.0);
  EXPECT_EQ(aboves(), 1) << "the carried item went after 1.6 s and its fade, the bowl holds 1.8 s";
  d.f.h.advance(0.2);
  EXPECT_EQ(aboves(), 0);

  // Taken once nothing named Above is left, so an expiring bowl cannot hide the arrival of new
  // hearts.
  const size_t before = d.avatar->child_count();
  d.partner->coop_ping.emit("couple_done", {{"kind", "kiss"}});
  d.f.h.step();
  EXPECT_EQ(d.avatar->child_count(), before) << "the kiss has its own effect";
  d.partner->coop_ping.emit("couple_done", {{"kind", "hold_hands"}});
  d.f.h.step();
  EXPECT_GT(d.avatar->child_count(), before) << "hearts on the avatar";
}

}  // namespace
}  // namespace tw
