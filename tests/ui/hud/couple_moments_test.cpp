// The couple on the HUD: the co-op prompts and their answers, the celebration on both sides,
// holding hands through doors and apart, and the chat bar's live and final texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "characters/player_character.hpp"
#include "characters/thought_bubble.hpp"
#include "ui/hud/couple_fixture.hpp"
#include "ui/widgets/line_edit.hpp"
#include "world/area_view.hpp"

namespace tw::uitest {
namespace {

class CoupleMomentsTest : public CoupleTest {};

// Counts the node itself and its whole subtree. A node queued for deletion is left out because a
// replaced prompt can still hang in the tree until it is freed, though its children are still
// searched.
int count_named(Node* n, const std::string& name) {
  int c = n->name() == name && !n->is_queued_for_deletion() ? 1 : 0;
  for (const auto& ch : n->children()) c += count_named(ch.get(), name);
  return c;
}

TEST_F(CoupleMomentsTest, ANewerPromptReplacesTheOlderAndPromptsGoAfterFourteenSeconds) {
  start_couple();
  ping("couple_request", {{"kind", "kiss"}});
  EXPECT_EQ(prompt_text(), "Bo wants a kiss");
  ASSERT_NE(prompt_button("Kiss"), nullptr);
  ping("couple_request", {{"kind", "hold_hands"}});
  f.h.step();
  EXPECT_EQ(count_named(hud->root, "CoopPrompt"), 1);
  EXPECT_EQ(prompt_text(), "Bo wants to hold your hand");
  ASSERT_NE(prompt_button("Take their hand"), nullptr);
  // The first prompt's own timer must not take the second one down early.
  f.h.advance(10.0);
  // The text falls back to "something" for this recipe id. The new prompt takes over 10 seconds
  // into the life of the hand-holding one.
  ping("cook_invite", {{"job", "j1"}, {"recipe", "nothing_known"}});
  EXPECT_EQ(prompt_text(), "Bo started cooking something");
  // The older prompt's 14 seconds run out about 4 seconds into this wait, so a timer that wasn't
  // tied to its own prompt would take the new one down here.
  f.h.advance(13.5);
  EXPECT_NE(hud->prompt(), nullptr);
  // 13.5 + 0.6 = 14.1 seconds since the cooking prompt appeared, just past its limit.
  f.h.advance(0.6);
  EXPECT_EQ(hud->prompt(), nullptr);
  EXPECT_TRUE(backend->calls.empty());  // a prompt that times out does nothing
}

TEST_F(CoupleMomentsTest, AKissAcceptedCelebratesOnBothSidesWithTheGainOnlyForTheAcceptor) {
  start_couple();
  bo_online("bedroom");
  ping("couple_request", {{"kind", "kiss"}});
  // The answer is queued before the press, because the press sends the action and the reply's
  // synergy of 4 becomes the "+4 synergy" of the toast.
  backend->answers.push_back({{"ok", true}, {"result", {{"synergy", 4}}}});
  sounds.clear();
  press(prompt_button("Kiss"));
  ASSERT_EQ(backend->calls.size(), 1u);
  EXPECT_EQ(backend->calls[0].action, "couple_action");
  EXPECT_EQ(backend->calls[0].payload, (Json{{"kind", "kiss"}}));
  ASSERT_EQ(coop_sent("couple_done").size(), 1u);
  EXPECT_EQ(jstr(coop_sent("couple_done")[0], "kind"), "kiss");
  EXPECT_EQ(pui.successes, (std::vector<std::string>{"A little kiss  +4 synergy"}));
  EXPECT_EQ(hud->prompt(), nullptr);
  // The kiss pose holds the player still as long as the kiss lasts, and the sound comes twice.
  EXPECT_GT(hud->player()->lock_until(), f.sched.now() + 2.5);
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "kiss"), 1);
  // The second kiss sound comes later than the first; 1.3 seconds is enough for it and still
  // shorter than the pose, which lasts more than 2.5.
  f.h.advance(1.3);
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "kiss"), 2);

  // The requester's side: the answer's ping, no gain shown.
  pui.successes.clear();
  ping("couple_done", {{"kind", "kiss"}});
  EXPECT_EQ(pui.successes, (std::vector<std::string>{"A little kiss"}));
}

// The prompt's button asks the server first, and the toast and the couple_done ping depend on an
// ok answer. A refusal must leave the partner's side without a celebration too.
TEST_F(CoupleMomentsTest, ARefusedAcceptCelebratesNothing) {
  start_couple();
  ping("couple_request", {{"kind", "kiss"}});
  backend->answers.push_back({{"ok", false}, {"error", "partner_not_ready"}});
  press(prompt_button("Kiss"));
  EXPECT_TRUE(coop_sent("couple_done").empty());
  EXPECT_TRUE(pui.successes.empty());
}

TEST_F(CoupleMomentsTest, MomentNamesForEveryKind) {
  // "dance" gets no name of its own and shows the general "Together".
  const std::pair<const char*, const char*> cases[] = {
      {"kiss", "A little kiss"},           {"hold_hands", "Holding hands"},       {"nap", "Napping together"},
      {"eat_together", "Dinner together"}, {"pet_together", "Petting together"}, {"dance", "Together"}};
  for (const auto& [kind, name] : cases) EXPECT_EQ(GameUI::moment_name(kind), name) << kind;
}

// Two requests run in one HUD: the first gets the queued refusal, the second finds no queued
// answer and is accepted by the scripted gateway. The single ping and the single toast therefore
// belong to hold_hands.
TEST_F(CoupleMomentsTest, RequestingWaitsForThePartnerOnlyOnceTheServerAccepted) {
  start_couple();
  backend->answers.push_back({{"ok", false}, {"error", "no_partner"}});
  hud->request_couple("kiss");
  f.h.step(2);
  EXPECT_TRUE(coop_sent("couple_request").empty());
  hud->request_couple("hold_hands");
  f.h.step(2);
  ASSERT_EQ(coop_sent("couple_request").size(), 1u);
  EXPECT_EQ(jstr(coop_sent("couple_request")[0], "kind"), "hold_hands");
  EXPECT_EQ(infos(), (std::vector<std::string>{"Waiting for Bo..."}));
}

// Accepting makes this player the follower, while receiving couple_done means the partner accepted
// our request, which makes this player the leader. One HUD plays both roles, with the hold reset
// between them.
TEST_F(CoupleMomentsTest, HoldHandsMakesTheAcceptorFollowAndTheRequesterLead) {
  start_couple();
  bo_online("bedroom");
  ping("couple_request", {{"kind", "hold_hands"}});
  press(prompt_button("Take their hand"));
  EXPECT_TRUE(hud->player()->hand_follow);
  EXPECT_FALSE(hud->hands_lead());
  EXPECT_TRUE(hud->hands_btn->visible());
  EXPECT_EQ(pui.successes, (std::vector<std::string>{"Holding hands"}));

  // The leader's side.
  hud->set_hands(false, false);
  // The reset just before this ends the hold without a ping, so the one hands_release counted
  // below comes from the button.
  ping("couple_done", {{"kind", "hold_hands"}});
  EXPECT_TRUE(hud->hands_lead());
  EXPECT_FALSE(hud->player()->hand_follow);

  // Letting go tells the partner; the partner letting go is told here.
  hud->hands_btn->pressed.emit();
  f.h.step();
  EXPECT_FALSE(hud->holding_hands());
  EXPECT_EQ(coop_sent("hands_release").size(), 1u);
  ping("hands_release");  // nothing held any more: no second toast
  ping("couple_done", {{"kind", "hold_hands"}});
  ping("hands_release");
  EXPECT_FALSE(hud->holding_hands());
  EXPECT_FALSE(hud->hands_btn->visible());
  EXPECT_EQ(infos(), (std::vector<std::string>{"You let go of Bo's hand.", "Bo let go of your hand."}));
  // A release with nothing held sends nothing.
  hud->release_hands();
  EXPECT_EQ(coop_sent("hands_release").size(), 1u);
}

TEST_F(CoupleMomentsTest, APartnerWhoQuitsWhileHoldingHandsIsLetGoThreeSecondsLater) {
  start_couple();
  bo_online("bedroom");
  ping("couple_done", {{"kind", "hold_hands"}});
  bo_offline();
  // 2.8 seconds is inside the three-second wait and 2.8 + 0.4 = 3.2 is past it, so the two steps
  // bracket the limit.
  f.h.advance(2.8);
  EXPECT_TRUE(hud->holding_hands());
  f.h.advance(0.4);
  EXPECT_FALSE(hud->holding_hands());
  EXPECT_EQ(infos(), (std::vector<std::string>{"You let go of Bo's hand."}));
  EXPECT_TRUE(coop_sent("hands_release").empty());  // this side only
}

TEST_F(CoupleMomentsTest, TheFollowerTravelsToTheLeadersRoomArrivingAtItsFromSpawn) {
  start_couple("bedroom");
  bo_online("bedroom");
  hud->set_hands(false, true);
  bo_online("kitchen", 0.0f);
  for (int i = 0; i < 120 && !(hud->area() && hud->area()->key == "kitchen"); ++i) f.h.step();
  ASSERT_NE(hud->area(), nullptr);
  EXPECT_EQ(hud->area()->key, "kitchen");
  EXPECT_TRUE(hud->holding_hands());
  // Read on arrival, before the hand leads the player on.
  const Vec2 at = hud->player()->position();
  // Tile centre in pixels: from_bedroom is tile (10, 6), so 168 and 104. The default spawn at tile
  // (2, 2) would give 40 and 40, far outside the tolerance of 6.
  EXPECT_NEAR(at.x, 10 * 16 + 8, 6);
  EXPECT_NEAR(at.y, 6 * 16 + 8, 6);
  // Together again: no letting go however long they stay.
  f.h.advance(4.0);
  EXPECT_TRUE(hud->holding_hands());
}

TEST_F(CoupleMomentsTest, TypingSlowlySendsEachLiveTextOnceAndTheFinalOnSend) {
  start_couple();
  bo_online("farm");
  hud->open_chat();
  f.h.step(2);
  EXPECT_TRUE(GameUI::typing());
  EXPECT_EQ(hud->chat_edit()->placeholder(), "Say something to Bo\u2026");
  f.h.type_text("h");
  f.h.advance(0.5);
  f.h.type_text("i");
  f.h.advance(0.5);
  press(find_button(hud->chat_bar, "Send"));
  // The final text goes out although it equals the last live text: f set to true marks it as
  // final. Half a second after a letter is long enough for its live text to leave, so "h" is sent
  // before "hi" exists.
  EXPECT_EQ(wire->of("say"), (std::vector<Json>{{{"t", "h"}, {"f", false}},
                                                {{"t", "hi"}, {"f", false}},
                                                {{"t", "hi"}, {"f", true}}}));
  EXPECT_EQ(hud->chat_edit()->text(), "");
  EXPECT_EQ(hud->player()->thought->shown_text(), "hi");
  EXPECT_TRUE(infos().empty());  // Bo is online: no note suggestion
}

TEST_F(CoupleMomentsTest, ClosingAfterLiveTextClearsThePartnersBubbleAndNothingElseIsSent) {
  start_couple();
  bo_online("farm");
  // Opening and closing without typing.
  hud->open_chat();
  f.h.advance(0.5);
  hud->close_chat();
  EXPECT_TRUE(wire->of("say").empty());
  // Blanks are never sent, by Send or by Enter.
  hud->open_chat();
  f.h.step();
  hud->chat_edit()->set_text("   ");
  press(find_button(hud->chat_bar, "Send"));
  f.h.press_key(Key::Enter);
  f.h.step();
  // This check lets live texts of blanks through; what it forbids is a final one, with f true.
  const std::vector<Json> blanks = wire->of("say");
  for (const Json& s : blanks) EXPECT_FALSE(jbool(s, "f")) << s.dump();
  // Typed, then Escape: an empty final text goes out and the bar closes.
  wire->sent.clear();
  hud->chat_edit()->set_text("bye");
  // Gives the live text time to go out. Closing then sends the empty final text because the
  // partner's bubble already shows something to clear, unlike the untyped close at the start.
  f.h.advance(0.3);
  f.h.press_key(Key::Escape);
  f.h.step();
  EXPECT_FALSE(hud->chat_shown());
  EXPECT_FALSE(GameUI::typing());
  EXPECT_EQ(wire->of("say"), (std::vector<Json>{{{"t", "bye"}, {"f", false}}, {{"t", ""}, {"f", true}}}));
}

TEST_F(CoupleMomentsTest, AnOfflinePartnerGetsNothingAndTheSenderIsToldToLeaveANote) {
  // The partner is listed as a member but no presence is announced, and that is what counts as
  // away here.
  start_couple();
  hud->open_chat();
  f.h.step();
  hud->chat_edit()->set_text("miss you");
  press(find_button(hud->chat_bar, "Send"));
  EXPECT_EQ(infos(), (std::vector<std::string>{"Bo is away right now. Leave a note on the board instead?"}));
}

TEST_F(CoupleMomentsTest, WhileTypingTheKeysMoveNothingAndTheBackButtonClosesTheChatFirst) {
  start_couple();
  const Vec2 before = hud->player()->position();
  hud->open_chat();
  f.h.step();
  // The key is held for half a second, so a walk that got past the text field would show well
  // beyond the half-pixel tolerance.
  f.h.key_down(Key::D);
  f.h.advance(0.5);
  f.h.key_up(Key::D);
  EXPECT_NEAR(hud->player()->position().x, before.x, 0.5);
  EXPECT_TRUE(hud->back());
  EXPECT_FALSE(hud->chat_shown());
}

TEST_F(CoupleMomentsTest, InvitationsReadTheirFieldsAndAnswerWithTheirActions) {
  // The prompt looks up the item by its id and writes the name in lower case: "Big Sofa" becomes
  // "the big sofa".
  f.data.items.set("sofa", [] {
    ItemDefinition d;
    d.id = "sofa";
    d.name = "Big Sofa";
    return d;
  }());
  start_couple();
  // One invitation and what it must show; sent is the payload that the button's action must carry.
  // An empty action marks a row whose button must exist but isn't pressed.
  struct Case {
    const char* kind;
    Json payload;
    const char* text;
    const char* button;
    const char* action;
    Json sent;
  };
  const Case cases[] = {
      {"pet_invite", {{"animal", "a1"}, {"name", "Clover"}}, "Bo is petting Clover", "Pet together", "pet_animal",
       {{"animal", "a1"}}},
      {"pet_invite", {{"animal", "a2"}}, "Bo is petting an animal", "Pet together", "pet_animal", {{"animal", "a2"}}},
      {"assist_request", {{"object", "o1"}, {"item", "sofa"}}, "Bo needs a hand moving the big sofa", "Help",
       "assist", {{"object", "o1"}}},
      {"cook_invite", {{"job", "j1"}}, "Bo started cooking something", "Cook together", "cook_join", {{"job", "j1"}}},
      {"eat_invite", {{"room", "kitchen"}}, "Bo is having a meal in the kitchen", "Join them", "", Json()},
      {"eat_invite", {{"room", ""}}, "Bo is having a meal", "Join them", "", Json()},
  };
  for (const Case& c : cases) {
    backend->calls.clear();
    ping(c.kind, c.payload);
    EXPECT_EQ(prompt_text(), c.text) << c.kind;
    ui::Button* b = prompt_button(c.button);
    ASSERT_NE(b, nullptr) << c.kind;
    if (!*c.action) continue;
    press(b);
    ASSERT_EQ(backend->calls.size(), 1u) << c.kind;
    EXPECT_EQ(backend->calls[0].action, c.action);
    EXPECT_EQ(backend->calls[0].payload, c.sent);
  }
  EXPECT_EQ(coop_sent("assist_ok").size(), 1u);
  EXPECT_NE(std::find(pui.successes.begin(), pui.successes.end(), "You're holding the other end!"),
            pui.successes.end());
  EXPECT_NE(std::find(pui.successes.begin(), pui.successes.end(), "Cooking together! +15% bonus"), pui.successes.end());
  // A petting that the server did not count as together is no moment.
  EXPECT_EQ(std::find(pui.successes.begin(), pui.successes.end(), "Petting together"), pui.successes.end());
  // The other side of the assist: here the partner answers a request, and the toast is for the
  // player who asked.
  ping("assist_ok", {{"object", "o1"}});
  EXPECT_EQ(pui.successes.back(), "Bo is helping! Move it now for a co-op bonus.");
}

}  // namespace
}  // namespace tw::uitest
