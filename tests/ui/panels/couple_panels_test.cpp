// The couple's panels: why a kiss or holding hands is not possible, the partner's actions and
// their recovery, the five emotes, and the mailbox's notes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "characters/emote_bubble.hpp"
#include "characters/player_character.hpp"
#include "server/text.hpp"
#include "ui/hud/couple_fixture.hpp"
#include "ui/panels/life_panels.hpp"
#include "ui/panels/notes_panel.hpp"
#include "ui/widgets/text_edit.hpp"

namespace tw::uitest {
namespace {

class CouplePanelsTest : public CoupleTest {
 protected:
  // The registry is the process's: the old factories come back after each test.
  CouplePanelsTest() {
    // Registering an empty factory hands back the one it replaces, which is how the old factories
    // are read out. This must run before register_life_panels, or the saved factories would be the
    // new ones and the destructor would put those back.
    for (const char* key : {"cooking", "eat", "us", "partner", "emotes", "notes"})
      old.emplace_back(key, GameUI::register_panel(key, {}));
    register_life_panels();
  }
  ~CouplePanelsTest() override {
    for (auto& [key, make] : old) GameUI::register_panel(key, make);
  }
  std::vector<std::pair<std::string, GameUI::PanelFactory>> old;
  // Collects the texts inside the named row and takes the second one, since the first is the row's
  // title. A missing row and a row with a title alone both give "", so the tests compare against a
  // text that is never empty.
  std::string subtitle(const std::string& row_name) {
    Node* r = hud->current_panel()->body->find_child(row_name);
    std::vector<std::string> out;
    if (r) collect(r, out);
    return out.size() >= 2 ? out[1] : "";
  }
};

// Runs each case through both panels, because "us" and "partner" explain the same refusal
// differently: "us" puts the exact reason under each row, while "partner" shows one shared hint.
TEST_F(CouplePanelsTest, KissAndHoldHandsNeedThePartnerNearWithTheReasonShown) {
  struct Case {
    const char* name;
    bool online;
    const char* room;
    float dx;
    const char* reason;  // "" when near
  };
  // The distance counts only when Bo is online in the same room: 10 in another room is refused,
  // and so is 60 in the same room, while 20 there is near enough.
  const Case cases[] = {
      {"offline", false, "bedroom", 10, "Bo is offline"},
      {"another room", true, "farm", 10, "Stand next to Bo first"},
      {"same room, far", true, "bedroom", 60, "Stand next to Bo first"},
      {"right next to", true, "bedroom", 20, ""},
  };
  // The multiplier appears as a rounded percentage: 1.128 is 112.8%, shown as 113%.
  start_couple("bedroom", {{"synergy", 64}, {"reward_mult", 1.128}});
  for (const Case& c : cases) {
    if (c.online) {
      bo_online(c.room, c.dx);
    } else {
      bo_offline();
    }
    // An empty reason marks the near case, so the table needs no separate flag that could disagree
    // with the text.
    const bool near = !*c.reason;
    ASSERT_NE(show("us"), nullptr);
    EXPECT_TRUE(shows("Couple synergy: 64%")) << c.name;
    EXPECT_TRUE(shows("Rewards from tasks: 113%. Share moments to keep it full, it fades a little every day.")) << c.name;
    EXPECT_EQ(button("Kiss", "KissRow")->disabled(), !near) << c.name;
    EXPECT_EQ(button("Hold hands", "HandsRow")->disabled(), !near) << c.name;
    // Talking has no distance rule, so this button stays enabled even in the offline case.
    EXPECT_FALSE(button("Talk", "TalkRow")->disabled()) << c.name;
    EXPECT_EQ(subtitle("KissRow"), near ? "A little kiss. Bo has to kiss back." : c.reason) << c.name;
    EXPECT_EQ(subtitle("HandsRow"),
              near ? "Walk around together, even through doors. Tap Let go (or move firmly) to let go." : c.reason)
        << c.name;

    ASSERT_NE(show("partner"), nullptr);
    EXPECT_EQ(button("Kiss")->disabled(), !near) << c.name;
    EXPECT_EQ(button("Hold hands")->disabled(), !near) << c.name;
    EXPECT_EQ(shows("Stand right next to Bo to kiss or hold hands."), !near) << c.name;
    EXPECT_TRUE(shows("Couple synergy 64%. Napping, eating and petting animals together raise it too.")) << c.name;
  }
}

TEST_F(CouplePanelsTest, TheCouplePanelsButtonsCloseItAndAct) {
  start_couple();
  bo_online("bedroom");
  show("us");
  press(button("Kiss", "KissRow"));
  EXPECT_EQ(hud->current_panel(), nullptr);
  ASSERT_EQ(backend->calls.size(), 1u);
  EXPECT_EQ(backend->calls[0].action, "couple_request");
  EXPECT_EQ(backend->calls[0].payload, (Json{{"kind", "kiss"}}));
  // The kiss closed the panel, so it has to be opened again before the Talk row can be pressed.
  show("us");
  press(button("Talk", "TalkRow"));
  EXPECT_TRUE(hud->chat_shown());
}

// Letting go must not depend on the distance check that guards taking hands, or a couple who got
// separated could not end it from this panel.
TEST_F(CouplePanelsTest, WhileHoldingHandsThePartnerPanelOffersLetGoEvenApart) {
  start_couple();
  bo_online("farm");
  hud->set_hands(true, false);
  show("partner");
  // The button is replaced, not just disabled: while hands are held the old label is not in the
  // panel at all.
  EXPECT_EQ(button("Hold hands"), nullptr);
  ui::Button* go = button("Let go");
  ASSERT_NE(go, nullptr);
  EXPECT_FALSE(go->disabled());
  press(go);
  EXPECT_FALSE(hud->holding_hands());
  EXPECT_EQ(coop_sent("hands_release").size(), 1u);
}

TEST_F(CouplePanelsTest, AnInjuredPartnerCanBeHelpedForHalfTheCoins) {
  // An odd number of coins shows the rounding: half of 101 is 50.5, and the button offers 50.
  start_couple("bedroom", {{"coins", 101}}, {{"injured", true}});
  show("partner");
  EXPECT_TRUE(shows("Bo is hurt and can't move. Paying half of your coins gets them back on their feet."));
  ui::Button* heal = button("Help Bo recover (50 coins)");
  ASSERT_NE(heal, nullptr);
  // The answer has to be queued before the press, since pressing is what sends the request.
  backend->answers.push_back({{"ok", true}, {"result", {{"healed", "pa"}, {"cost", 50}}}});
  press(heal);
  ASSERT_EQ(backend->calls.size(), 1u);
  EXPECT_EQ(backend->calls[0].action, "heal");
  // Besides the "heal" action to the backend, the partner's side is told with one message of its
  // own.
  EXPECT_EQ(coop_sent("healed").size(), 1u);
  // A partner who is fine has no such button.
  f.world.apply_full({{"world", f.world.world()},
                      {"members", Json::array({f.world.me(), Json{{"user_id", "pa"}, {"name", "Bo"}}})}});
  show("partner");
  EXPECT_EQ(button("Help Bo recover (50 coins)"), nullptr);
}

TEST_F(CouplePanelsTest, TheEmotePanelShowsTheFiveEmotesInOrderAndAPressShowsOne) {
  start_couple();
  GamePanel* p = show("emotes");
  ASSERT_NE(p, nullptr);
  Node* line = p->body->find_child("Emotes");
  ASSERT_NE(line, nullptr);
  std::vector<std::string> tips;
  // Walks the children in their order in the row and skips whatever is not a button, so the
  // comparison below checks both the set of emotes and their sequence. The names are read from the
  // tooltips.
  for (const auto& c : line->children())
    if (auto* b = dynamic_cast<ui::Button*>(c.get())) tips.push_back(b->tooltip());
  EXPECT_EQ(tips, (std::vector<std::string>{"Wave", "Heart", "Laugh", "Happy", "Sleepy"}));
  press(button("Heart"));
  EXPECT_EQ(hud->current_panel(), nullptr);
  // One press has two effects: the bubble over the player's own character changes at once, and
  // exactly one message goes out on the wire.
  EXPECT_EQ(hud->player()->bubble->emote(), "heart");
  ASSERT_EQ(wire->of("emote").size(), 1u);
}

TEST_F(CouplePanelsTest, ANoteIsTrimmedAndCutToTheLimitInCharactersAndABlankOneIsNotSent) {
  start_couple();
  auto* notes = dynamic_cast<NotesPanel*>(show("notes"));
  ASSERT_NE(notes, nullptr);
  EXPECT_EQ(notes->edit->placeholder(), "Write a little note for Bo...");
  EXPECT_TRUE(shows("Up to 200 characters"));
  EXPECT_TRUE(shows("No notes yet."));
  // Spaces and a line break only: trimming leaves nothing, so Send must make no call.
  notes->edit->set_text("  \n ");
  press(button("Send"));
  EXPECT_TRUE(backend->calls.empty());

  // The two leading spaces test the order of the steps. Trimming first leaves 201 characters,
  // which are cut to 200. Cutting first would spend two places on the spaces and leave 198.
  std::string long_note = "  ";
  for (int i = 0; i < 67; ++i) long_note += "h\u00e9\u2665";  // 201 characters, most of them two or three bytes
  notes->edit->set_text(long_note);
  press(button("Send"));
  ASSERT_EQ(backend->calls.size(), 1u);
  EXPECT_EQ(backend->calls[0].action, "note");
  const std::string sent = jstr(backend->calls[0].payload, "text");
  // The limit counts characters, not bytes: the 200 kept here take 399 bytes, so a cut at 200
  // bytes would fail this.
  EXPECT_EQ(text::length(sent), 200u);
  // Here substr counts bytes: one, two and three for the three characters, six together, which
  // also shows that the spaces in front are gone.
  EXPECT_EQ(sent.substr(0, 6), "h\u00e9\u2665");
  EXPECT_EQ(pui.successes, (std::vector<std::string>{"Note sent."}));
  // The refresh empties the box.
  auto* again = dynamic_cast<NotesPanel*>(hud->current_panel());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->edit->text(), "");
}

TEST_F(CouplePanelsTest, OnlyTheTwentyNewestNotesShowWithWriterAndUtcTime) {
  Json feed = Json::array();
  // Notes are a minute apart, even ones by the player and odd ones by Bo. Each is followed by a
  // harvest entry that has to be filtered out before the limit of 20 is applied, or fewer notes
  // would remain.
  for (int i = 0; i < 25; ++i) {
    feed.push_back({{"id", 100 + i},
                    {"kind", "note"},
                    {"actor_id", i % 2 ? "pa" : "me"},
                    {"created_at", 1767261600.0 + 60.0 * i},
                    {"payload", {{"text", "note " + std::to_string(i)}}}});
    feed.push_back({{"id", 200 + i}, {"kind", "harvest"}, {"actor_id", "me"}, {"created_at", 1767261600.0}});
  }
  const Json newest = NotesPanel::newest_notes(feed);
  ASSERT_EQ(newest.size(), 20u);
  EXPECT_EQ(jstr(jobj(newest[0], "payload"), "text"), "note 24");
  // Twenty notes counted down from 24 end at 5, since 24 - 19 = 5.
  EXPECT_EQ(jstr(jobj(newest[19], "payload"), "text"), "note 5");
  // The base time is 10:00 UTC and note 24 comes 24 minutes later. The time must not shift with
  // the time zone of the machine.
  EXPECT_EQ(NotesPanel::when(Json(1767261600.0 + 60.0 * 24)), "2026-01-01 10:24");
  // Times may also come as ISO text; seconds and fractions are dropped, not rounded.
  EXPECT_EQ(NotesPanel::when(Json("2026-03-04T05:06:07.123Z")), "2026-03-04 05:06");

  start_couple();
  f.world.apply_patch({{"feed", feed}}, -1, false);
  f.h.step();
  show("notes");
  EXPECT_TRUE(shows("note 24"));
  EXPECT_TRUE(shows("note 5"));
  EXPECT_FALSE(shows("note 4"));
  EXPECT_TRUE(shows("You  \u2022  2026-01-01 10:24"));
  // Note 23 is odd, so it is Bo's, one minute before the player's newest.
  EXPECT_TRUE(shows("Bo  \u2022  2026-01-01 10:23"));
  EXPECT_FALSE(shows("No notes yet."));
}

}  // namespace
}  // namespace tw::uitest
