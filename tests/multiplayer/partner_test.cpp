// Partner over a Realtime relay whose socket is an in-memory wire: what goes out, and how
// every received event, presence change and server notice lands.
#include "multiplayer/partner.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/clock.hpp"
#include "core/log.hpp"
#include "core/world.hpp"
#include "networking/realtime.hpp"
#include "networking/sandbox_fixture.hpp"
#include "support/relay_wire.hpp"

namespace tw {
namespace {

using test::Wire;
using test::WireSocket;

// A member record as the world state lists it.
Json member(const std::string& id, const std::string& name) {
  return Json{{"user_id", id}, {"name", name}, {"role", "member"}};
}

// Two directions, two paths: what goes out is read from the wire, while incoming events are
// emitted on the realtime signals directly and never pass through the socket.
class PartnerTest : public ::testing::Test {
 protected:
  // The clock calls back into this fixture, so a test moves wall time just by changing unix_time.
  PartnerTest() : clock(data, [this] { return unix_time; }), world(data, clock) {
    sandbox_test::load(data);
    world.set_my_user_id("me");
    // Starts at version 5, so 6 is the next patch in order. The partner is the member who is not
    // "me".
    world.apply_full(Json{{"world", {{"id", "w1"}, {"status", "active"}, {"state_version", 5}}},
                          {"members", Json::array({member("me", "Ann"), member("pa", "Bo")})}});
    RealtimeHooks rh;
    rh.user_id = [] { return std::string("me"); };
    rh.run_clock = [this] { return run; };
    // Each connection gets a new socket on the same wire, so the record of sent messages continues
    // across connections.
    rt = std::make_unique<Realtime>("A", true, rh, nullptr,
                                    [this] { return std::make_unique<WireSocket>(wire); });
    PartnerHooks ph;
    ph.run_clock = [this] { return run; };
    ph.user_id = [] { return std::string("me"); };
    ph.is_signed_in = [this] { return signed_in; };
    ph.session_ping = [this](const std::string& r) { pings.push_back(r); };
    ph.resync = [this] { ++resyncs; };
    ph.info = [this](const std::string& t, const std::string& icon) { toasts.push_back(t + " [" + icon + "]"); };
    // Returning true tells the partner that the hint was shown.
    ph.hint = [this](const std::string& key, const std::string& text, const std::string& icon, double hours,
                     bool warning) {
      hints.push_back(Json{{"key", key}, {"text", text}, {"icon", icon}, {"hours", hours}, {"warning", warning}});
      return true;
    };
    partner = std::make_unique<Partner>(data, world, clock, *rt, ph, "linux");
    // Connects only once the partner exists, so that it takes part in the join and publishes its
    // presence.
    rt->connect_world("w1");
  }

  void presences(const Json& p) { rt->presence_changed.emit(p); }
  // Protocol 7 is also what this side publishes, so the default never leads to a version hint.
  void partner_online(const std::string& room = "farm", int protocol = 7) {
    presences(Json{{"pa", {{"name", "Bo"}, {"room", room}, {"protocol", protocol}, {"user_id", "pa"}}}});
  }
  void hear(const std::string& event, const Json& payload) { rt->broadcast.emit(event, payload); }
  // Both in the farm, with the channel's chatter so far forgotten.
  void together() {
    // The own room comes first, so the partner's arrival already counts as being in the same room.
    partner->set_my_room("farm");
    partner_online("farm");
    wire->sent.clear();
  }

  GameData data;
  // Wall time, used for the presence stamp and the spacing of session pings.
  double unix_time = 1700000000.0;
  // The run clock, which paces the position messages and stamps them. It moves separately from
  // unix_time.
  double run = 50.0;
  bool signed_in = true;
  Clock clock;
  World world;
  // Shared with every socket made by the factory, so it stays readable whatever happens to the
  // connection.
  std::shared_ptr<Wire> wire = std::make_shared<Wire>();
  std::unique_ptr<Realtime> rt;
  // Declared after rt and so destroyed before it, since it holds a reference to it.
  std::unique_ptr<Partner> partner;
  std::vector<std::string> pings, toasts;
  std::vector<Json> hints;
  int resyncs = 0;
};

TEST_F(PartnerTest, JoiningPublishesThePresenceMeta) {
  // The room is still empty because no test code has set one, and online_at is wall time, not the
  // run clock.
  const std::vector<Json> p = wire->presences();
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0], (Json{{"name", "Ann"},
                        {"room", ""},
                        {"online_at", unix_time},
                        {"platform", "linux"},
                        {"protocol", 7},
                        {"user_id", "me"}}));
}

TEST_F(PartnerTest, PositionMessagesFollowMovementKeepaliveAndRate) {
  struct Case {
    // Standing still sends at the first step and then every 3 seconds, so four times in 10
    // seconds. Creeping covers only 0.6 px in 3 seconds, under the threshold. Walking is held by
    // the 0.2 s interval: 13 steps of 1/64 are the first to exceed it, and 192 steps then hold 15
    // sends.
    const char* name;
    double seconds;
    double speed;  // pixels per second along x
    int min_sent, max_sent;
  };
  // 64 updates a second, so the run clock steps exactly.
  const std::vector<Case> cases = {
      {"standing still: one every 3 s", 10.0, 0.0, 4, 4},
      {"creeping below 0.75 px between sends: keepalives only", 10.0, 0.2, 4, 4},
      {"walking: at most 5 a second", 3.0, 60.0, 14, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The reset makes the first report of each case go out at once, whatever the case before it
    // sent. It keeps the own room, so together() only has to bring the partner back.
    partner->reset();
    together();
    // The counter runs on through the cases and is compared by difference, while the wire was
    // emptied by together() and holds this case alone.
    const int64_t before = partner->pos_sent;
    double x = 100.0;
    std::vector<double> at;
    const int steps = static_cast<int>(c.seconds * 64);
    for (int i = 0; i < steps; ++i) {
      run += 1.0 / 64;
      x += c.speed / 64;
      const int64_t n = partner->pos_sent;
      partner->report_position({x, 50.0}, "right", c.speed > 1 ? "walk" : "idle");
      // Notes the run time of every report that was really sent.
      if (partner->pos_sent != n) at.push_back(run);
    }
    const int sent = static_cast<int>(partner->pos_sent - before);
    EXPECT_GE(sent, c.min_sent);
    EXPECT_LE(sent, c.max_sent);
    EXPECT_EQ(wire->of("pos").size(), static_cast<size_t>(sent));
    // Six consecutive sends must span more than a second. While walking, five gaps of 13/64 s make
    // 65/64, just over 1. The idle cases have four sends and do not enter the loop.
    for (size_t i = 5; i < at.size(); ++i) EXPECT_GT(at[i] - at[i - 5], 1.0) << "more than 5 in a second";
  }
}

TEST_F(PartnerTest, AnAnimationChangeGoesOutAtOnce) {
  together();
  partner->report_position({10, 10}, "down", "idle");
  run += 0.05;
  partner->report_position({10, 10}, "down", "idle");  // nothing new, too soon
  // The animation change skips the interval: this goes out at the same run time at which the
  // unchanged report was held back.
  partner->report_position({10, 10}, "down", "sit");
  const std::vector<Json> pos = wire->of("pos");
  ASSERT_EQ(pos.size(), 2u);
  EXPECT_EQ(pos[1], (Json{{"x", 10.0}, {"y", 10.0}, {"f", "down"}, {"a", "sit"}, {"r", "farm"}, {"t", run}}));
  // A move within the interval waits; after it, it goes.
  run += 0.05;
  // Ten pixels of movement, but only 0.05 s after the last message.
  partner->report_position({20, 10}, "down", "sit");
  EXPECT_EQ(wire->of("pos").size(), 2u);
  // Now 0.25 s have passed since the last message. The position is compared with the last one
  // sent, so the move that was held back still counts.
  run += 0.2;
  partner->report_position({20, 10}, "down", "sit");
  EXPECT_EQ(wire->of("pos").size(), 3u);
}

// Three reports for three reasons to stay silent: the partner not yet online, online in another
// room, and gone again. A second passes between them, so the interval is not what holds them back.
TEST_F(PartnerTest, NoPositionsWhileThePartnerIsAwayOrElsewhere) {
  partner->set_my_room("farm");
  partner->report_position({1, 1}, "down", "idle");
  partner_online("kitchen");
  run += 1;
  partner->report_position({2, 1}, "down", "walk");
  presences(Json::object());
  run += 1;
  partner->report_position({3, 1}, "down", "idle");
  EXPECT_TRUE(wire->of("pos").empty());
  EXPECT_EQ(partner->pos_sent, 0);
}

TEST_F(PartnerTest, CoordinatesAreRoundedToATenthHalvesAwayFromZero) {
  struct Case {
    double in, out;
  };
  // The halves used here are exact in binary, so they test the rounding itself: 0.25 * 10 is 2.5
  // and goes to 3, giving 0.3, where rounding to even would give 0.2. The sign does not change the
  // size, so -0.25 gives -0.3.
  const std::vector<Case> cases = {{1.25, 1.3}, {-1.25, -1.3}, {0.25, 0.3}, {-0.25, -0.3},
                                   {2.04, 2.0}, {2.06, 2.1},   {-7.75, -7.8}, {123.45678, 123.5}};
  together();
  for (const Case& c : cases) {
    // Forces a report for each case. Without it a step such as 0.25 to -0.25, under the movement
    // threshold, would not be sent.
    partner->reset();
    partner_online("farm");
    run += 1;
    partner->report_position({c.in, c.in}, "up", "idle");
    const Json last = wire->of("pos").back();
    EXPECT_DOUBLE_EQ(last["x"].get<double>(), c.out) << c.in;
    EXPECT_DOUBLE_EQ(last["y"].get<double>(), c.out) << c.in;
  }
}

// Two announcements with different rules: the relay hears every change of room, the session ping
// is spaced out by wall time.
TEST_F(PartnerTest, RoomChangesAnnounceAndPingTheSessionAtMostEvery30Seconds) {
  partner->set_my_room("farm");
  EXPECT_EQ(wire->of("room"), (std::vector<Json>{Json{{"room", "farm"}}}));
  EXPECT_EQ(wire->presences().back()["room"], "farm");
  EXPECT_EQ(pings, std::vector<std::string>{"farm"});
  partner->set_my_room("farm");  // the same room does nothing
  EXPECT_EQ(wire->of("room").size(), 1u);

  unix_time += 10;
  partner->set_my_room("kitchen");
  EXPECT_EQ(wire->of("room").size(), 2u);
  EXPECT_EQ(pings.size(), 1u);  // too soon for another ping
  // Now 35 seconds after the first ping. The kitchen visit in between sent none and did not
  // restart the wait.
  unix_time += 25;
  partner->set_my_room("farm");
  EXPECT_EQ(pings, (std::vector<std::string>{"farm", "farm"}));

  // Signed out, or without a world, nothing is pinged.
  unix_time += 60;
  // Only the ping depends on being signed in; the room message still goes out, as the count at the
  // end shows.
  signed_in = false;
  partner->set_my_room("bedroom");
  signed_in = true;
  // Signed in again but with an empty world, the other condition that holds a ping back.
  world.clear();
  unix_time += 60;
  partner->set_my_room("kitchen");
  EXPECT_EQ(pings.size(), 2u);

  // A reset keeps the own room, so coming back to it says nothing.
  partner->reset();
  partner->set_my_room("kitchen");
  // Farm, kitchen, farm, bedroom, kitchen: five real changes. The two repeated calls, one before
  // and one after the reset, add nothing.
  EXPECT_EQ(wire->of("room").size(), 5u);
}

TEST_F(PartnerTest, PresenceOnlineOfflineAndTheKnownPartnerOnly) {
  partner->set_my_room("farm");
  std::vector<std::string> updates;
  partner->presence_updated.connect([&](bool on, const std::string& r) {
    updates.push_back(std::string(on ? "on:" : "off:") + r);
  });
  wire->sent.clear();

  // Someone who is not the partner member does not count.
  presences(Json{{"stranger", {{"room", "farm"}, {"protocol", 7}}}});
  // The world already names "pa" as the partner, so another user in the channel is ignored.
  EXPECT_FALSE(partner->online);
  EXPECT_TRUE(toasts.empty());

  partner_online("farm");
  EXPECT_TRUE(partner->online);
  EXPECT_TRUE(partner->partner_here());
  EXPECT_EQ(toasts, std::vector<std::string>{"Bo is online [online]"});
  // The partner's arrival makes this side publish its presence and its room once more, so that the
  // newcomer learns where it is.
  EXPECT_EQ(wire->presences().size(), 1u);
  EXPECT_EQ(wire->of("room"), (std::vector<Json>{Json{{"room", "farm"}}}));
  EXPECT_EQ(resyncs, 0);  // the partner is already a member

  // A presence without a room keeps the known one; a second beat says nothing new.
  presences(Json{{"pa", {{"protocol", 7}}}});
  EXPECT_EQ(partner->room, "farm");
  EXPECT_EQ(toasts.size(), 1u);

  partner->rest_kind = "sit";
  partner->rest_object = "o_1";
  // Puts a snapshot into the buffer, so that finding it empty after the partner leaves means
  // something.
  hear("pos", Json{{"x", 1.0}, {"y", 1.0}, {"t", 3.0}, {"r", "farm"}});
  presences(Json::object());
  EXPECT_FALSE(partner->online);
  EXPECT_EQ(toasts.back(), "Bo went offline [offline]");
  EXPECT_TRUE(partner->buffer.snapshots().empty());
  EXPECT_EQ(partner->rest_kind, "");
  EXPECT_EQ(partner->rest_object, "");
  // Every presence change is reported, even one that alters nothing: the stranger's, the arrival,
  // the second beat and the departure, which still names the last known room.
  EXPECT_EQ(updates, (std::vector<std::string>{"off:", "on:farm", "on:farm", "off:farm"}));
}

TEST_F(PartnerTest, APartnerWhoJustJoinedAsksForAFullState) {
  world.apply_full(Json{{"world", {{"id", "w1"}, {"status", "waiting"}}}, {"members", Json::array({member("me", "Ann")})}});
  // The member list holds only "me", so any other user is taken for the partner. There is no name
  // for them yet, hence the general wording, and the resync fetches the new member list.
  presences(Json{{"newbie", {{"room", "bedroom"}, {"protocol", 7}}}});
  EXPECT_TRUE(partner->online);
  EXPECT_EQ(partner->room, "bedroom");
  EXPECT_EQ(resyncs, 1);
  EXPECT_EQ(toasts, std::vector<std::string>{"Your partner is online [online]"});
}

TEST_F(PartnerTest, PresenceArrivalInTheRoomForcesAReportAndTheLastCandidateWins) {
  together();
  partner->report_position({5, 5}, "down", "idle");
  ASSERT_EQ(wire->of("pos").size(), 1u);
  // The partner leaves and comes back within the keepalive: standing still, we still say where we are.
  run += 0.5;
  // In another room, so this report stays unsent.
  partner_online("kitchen");
  partner->report_position({5, 5}, "down", "idle");
  run += 0.5;
  // The return comes one second after the last message, well inside the 3 second keepalive; only
  // the change from elsewhere to here makes the next report go out.
  partner_online("farm");
  partner->report_position({5, 5}, "down", "idle");
  EXPECT_EQ(wire->of("pos").size(), 2u);
  // Still here on the next beat: nothing forced.
  run += 0.5;
  partner_online("farm");
  // The partner was already here, so the usual rules hold again: no movement and no keepalive due
  // means no message.
  partner->report_position({5, 5}, "down", "idle");
  EXPECT_EQ(wire->of("pos").size(), 2u);

  // Before the partner is a member, any other user counts, and the last one listed wins.
  world.apply_full(Json{{"world", {{"id", "w1"}, {"status", "waiting"}}}, {"members", Json::array({member("me", "Ann")})}});
  presences(Json{{"u1", {{"room", "bedroom"}}}, {"u2", {{"room", "attic"}}}});
  EXPECT_TRUE(partner->online);
  EXPECT_EQ(partner->room, "attic");
}

TEST_F(PartnerTest, ProtocolHintsOncePerRun) {
  // Version 8 against the own 7. The 24 hours are passed on to the hint hook, which decides what
  // to do with them.
  partner_online("farm", 8);
  ASSERT_EQ(hints.size(), 1u);
  EXPECT_EQ(hints[0], (Json{{"key", "partner_newer"},
                            {"text", "Bo has a newer version of Tansywick. Please update so you stay in sync."},
                            {"icon", "info"},
                            {"hours", 24.0},
                            {"warning", true}}));
  presences(Json::object());
  // Older this time, but the one hint of this run is used up, whichever direction it was for.
  partner_online("farm", 6);
  EXPECT_EQ(hints.size(), 1u);

  // In a fresh run, a presence without a protocol counts as 1: older.
  PartnerHooks ph;
  ph.user_id = [] { return std::string("me"); };
  ph.hint = [this](const std::string& key, const std::string& text, const std::string&, double, bool) {
    hints.push_back(Json{{"key", key}, {"text", text}});
    return true;
  };
  // A second partner on the same relay, with the hint memory still unused. Both hear the next
  // presence, but the first has given its hint, so exactly one is added.
  Partner fresh(data, world, clock, *rt, ph);
  presences(Json{{"pa", {{"room", "farm"}}}});
  ASSERT_EQ(hints.size(), 2u);
  EXPECT_EQ(hints[1]["key"], "partner_older");
  EXPECT_EQ(hints[1]["text"],
            "Bo is on an older version of Tansywick. Some moments together may not work until they update.");
}

TEST_F(PartnerTest, ReceivedPositionsFillTheBufferAndFollowThePartnersRoom) {
  partner->set_my_room("farm");
  partner_online("kitchen");
  std::vector<std::string> rooms;
  partner->room_changed.connect([&](const std::string& r) { rooms.push_back(r); });
  run = 60.0;
  hear("pos", Json{{"x", 10.5}, {"y", 20}, {"f", "left"}, {"a", "walk"}, {"r", "kitchen"}, {"t", 5.0}});
  // The message names the room already known from the presence, so no change is signalled.
  EXPECT_TRUE(rooms.empty());
  // Wrong-typed fields take their defaults.
  hear("pos", Json{{"x", 11}, {"y", 20}, {"f", 3}, {"a", Json::array()}, {"r", "farm"}, {"t", 5.2}});
  EXPECT_EQ(rooms, std::vector<std::string>{"farm"});
  // Both snapshots are kept: a room change learnt from a position message does not clear the
  // buffer, unlike a room message.
  ASSERT_EQ(partner->buffer.snapshots().size(), 2u);
  const PositionSnapshot& s = partner->buffer.snapshots().back();
  EXPECT_EQ(s.facing, "down");
  EXPECT_EQ(s.anim, "idle");
  EXPECT_EQ(s.pos, (Point2{11, 20}));
  // Now in the same room: the next own report goes out even standing still.
  wire->sent.clear();
  partner->report_position({1, 1}, "down", "idle");
  EXPECT_EQ(wire->of("pos").size(), 1u);

  // A position that is not a finite number is dropped before it reaches the clock offset.
  const double offset = partner->buffer.offset();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // In turn: x not a number, y a string, t missing, t not a number and t infinite. Each must leave
  // both the buffer and the offset untouched, since one bad time would shift every later position.
  for (const Json& bad : {Json{{"x", nan}, {"y", 1.0}, {"t", 9.0}}, Json{{"x", 1.0}, {"y", "2"}, {"t", 9.0}},
                          Json{{"x", 1.0}, {"y", 2.0}}, Json{{"x", 1.0}, {"y", 2.0}, {"t", nan}},
                          Json{{"x", 1.0}, {"y", 2.0}, {"t", std::numeric_limits<double>::infinity()}}})
    hear("pos", bad);
  EXPECT_EQ(partner->buffer.snapshots().size(), 2u);
  EXPECT_DOUBLE_EQ(partner->buffer.offset(), offset);
  // Good messages are still taken after the bad ones.
  hear("pos", Json{{"x", 12}, {"y", 20}, {"r", "farm"}, {"t", 5.4}});
  EXPECT_EQ(partner->buffer.snapshots().size(), 3u);
}

TEST_F(PartnerTest, RoomMessagesClearTheBufferAndAnnounce) {
  partner->set_my_room("farm");
  partner_online("kitchen");
  // Gives the buffer a kitchen position, which must not be carried over into the farm.
  hear("pos", Json{{"x", 1}, {"y", 1}, {"r", "kitchen"}, {"t", 1.0}});
  std::vector<std::string> order;
  partner->room_changed.connect([&](const std::string& r) { order.push_back("room:" + r); });
  partner->presence_updated.connect([&](bool, const std::string& r) { order.push_back("presence:" + r); });
  wire->sent.clear();
  hear("room", Json{{"room", "farm"}});
  // The room change is signalled before the presence update, and both already name the new room.
  EXPECT_EQ(order, (std::vector<std::string>{"room:farm", "presence:farm"}));
  EXPECT_TRUE(partner->buffer.snapshots().empty());
  EXPECT_TRUE(partner->partner_here());
  // The partner has just entered the own room, so even the first idle report goes out.
  partner->report_position({1, 1}, "down", "idle");
  EXPECT_EQ(wire->of("pos").size(), 1u);
}

TEST_F(PartnerTest, EmotesChatCoopRestAndCarry) {
  std::vector<std::string> got;
  partner->emote_received.connect([&](const std::string& e) { got.push_back("emote:" + e); });
  partner->said.connect([&](const std::string& t, bool f) { got.push_back("say:" + t + (f ? "|final" : "")); });
  partner->coop_ping.connect([&](const std::string& k, const Json& p) { got.push_back("coop:" + k + p.dump()); });
  partner->carry_received.connect([&](const std::string& i) { got.push_back("carry:" + i); });

  hear("emote", Json{{"e", "heart"}});
  // Unknown emotes and values that are not strings are dropped without a signal.
  hear("emote", Json{{"e", "rude"}});
  hear("emote", Json{{"e", 5}});
  hear("say", Json{{"t", "hi\tthere\x7f"}, {"f", true}});
  // A text of the wrong type becomes an empty one and is still passed on, with the final flag
  // defaulting to false.
  hear("say", Json{{"t", 12}});
  hear("coop", Json{{"k", "cook"}, {"job", "j1"}});
  // Without a kind the signal carries an empty one, along with the whole payload as received.
  hear("coop", Json{{"job", "j2"}});
  hear("carry", Json{{"i", "carrot"}});
  // Dropped because the item data has no such id.
  hear("carry", Json{{"i", "dragon_egg"}});
  hear("rest", Json{{"k", "sleep"}, {"o", "o_bed"}});
  EXPECT_EQ(got, (std::vector<std::string>{"emote:heart", "say:hithere|final", "say:",
                                           R"(coop:cook{"k":"cook","job":"j1"})", R"(coop:{"job":"j2"})",
                                           "carry:carrot"}));
  EXPECT_EQ(partner->rest_kind, "sleep");
  EXPECT_EQ(partner->rest_object, "o_bed");
  // A null kind means the partner got up, and it clears the object too, although the message does
  // not mention one.
  hear("rest", Json{{"k", nullptr}});
  EXPECT_EQ(partner->rest_kind, "");
  EXPECT_EQ(partner->rest_object, "");

  // Outgoing: only known emotes; chat cleaned; the co-op kind added to a copy.
  partner->send_emote("wave");
  // Not a known emote, so only the wave reaches the wire.
  partner->send_emote("shrug");
  // The line break is removed, not replaced by a space, which is why the words run together below.
  partner->send_say("line one\nline two", false);
  Json extra{{"animal", "a1"}};
  partner->send_coop("pet", extra);
  EXPECT_EQ(wire->of("emote"), (std::vector<Json>{Json{{"e", "wave"}}}));
  EXPECT_EQ(wire->of("say"), std::vector<Json>{(Json{{"t", "line oneline two"}, {"f", false}})});
  EXPECT_EQ(wire->of("coop"), std::vector<Json>{(Json{{"animal", "a1"}, {"k", "pet"}})});
  // The kind was added to a copy; the caller's own object stays as it was.
  EXPECT_FALSE(extra.contains("k"));
}

TEST_F(PartnerTest, ChatIsCleanedToValidTextOf120Characters) {
  struct Case {
    const char* name;
    std::string in, out;
  };
  // Control characters go before the cut: without the line break the first 120 characters are 60 a
  // and 60 b. Cutting first would leave only 59 b.
  const std::string a130 = std::string(60, 'a') + "\n" + std::string(70, 'b');
  std::string hearts;
  // 130 characters in 390 bytes. The limit counts characters, so 120 of them remain, which is 360
  // bytes.
  for (int i = 0; i < 130; ++i) hearts += "\xe2\x9d\xa4";  // U+2764, three bytes each
  // The sample with a zero byte gives its length, 6, because a plain literal would end at that
  // byte. Some literals are split so that a letter after a hex escape is not read as part of it.
  const std::vector<Case> cases = {
      {"130 characters with a line break", a130, std::string(60, 'a') + std::string(60, 'b')},
      {"code points, never bytes", hearts, hearts.substr(0, 120 * 3)},
      {"control characters out", std::string("a\0b\x1f" "c\x7f", 6), "abc"},
      {"a stray continuation byte", "ok\x80" "ay", "okay"},
      {"a cut-off sequence", "caf\xc3", "caf"},
      {"a broken sequence keeps what follows", "x\xe2\x9dy", "xy"},
      {"overlong and surrogate forms", "a\xc0\xafz\xed\xa0\x80q\xe0\x80\xafw", "azqw"},
      {"four-byte characters stay whole", "\xf0\x9f\x8c\xb1 sprout", "\xf0\x9f\x8c\xb1 sprout"},
      {"beyond U+10FFFF", "a\xf4\x90\x80\x80" "b", "ab"},
  };
  // Bad bytes are dropped one broken piece at a time, and whatever valid text follows is kept, as
  // the y in the broken sequence shows.
  for (const Case& c : cases) EXPECT_EQ(Partner::clean_say(c.in), c.out) << c.name;

  // Received texts are cleaned before anyone shows them.
  std::vector<std::string> said;
  partner->said.connect([&](const std::string& t, bool) { said.push_back(t); });
  hear("say", Json{{"t", a130}});
  hear("say", Json{{"t", std::string("hug\xff")}});
  EXPECT_EQ(said, (std::vector<std::string>{std::string(60, 'a') + std::string(60, 'b'), "hug"}));
  partner_online("farm");
  // The room name in a position message goes through cleaning as well, so a stray byte does not
  // make it a different room.
  hear("pos", Json{{"x", 1}, {"y", 1}, {"t", 1.0}, {"r", std::string("ki\xfftchen")}});
  EXPECT_EQ(partner->room, "kitchen");
}

TEST_F(PartnerTest, ServerPatchesAndResyncs) {
  const Json patch{{"wallet", {{"coins", 42}}}};
  // The own action: its answer already carried the patch.
  hear("patch", Json{{"by", "me"}, {"action", "sell"}, {"version", 6}, {"patch", patch}});
  // Skipped for its sender although version 6 would have been next, so the mirror stays at 5.
  EXPECT_EQ(world.version(), 5);
  EXPECT_EQ(world.coins(), 0);

  int needs = 0;
  // Counted apart from resyncs: this is the world noticing a gap by itself, the other is the
  // partner asking through its hook.
  world.needs_resync.connect([&] { ++needs; });
  hear("patch", Json{{"by", "pa"}, {"action", "sell"}, {"version", 6}, {"patch", patch}});
  EXPECT_EQ(world.version(), 6);
  EXPECT_EQ(world.coins(), 42);
  // The same one again arrives stale: dropped without a fuss.
  hear("patch", Json{{"by", "pa"}, {"action", "sell"}, {"version", 6}, {"patch", {{"wallet", {{"coins", 1}}}}}});
  EXPECT_EQ(world.coins(), 42);
  EXPECT_EQ(needs, 0);
  // No version: applied as it comes. Not a map: nothing applied.
  hear("patch", Json{{"by", "pa"}, {"action", "x"}, {"version", nullptr}, {"patch", {{"wallet", {{"coins", 7}}}}}});
  EXPECT_EQ(world.coins(), 7);
  // A patch without a version changes the contents but leaves the version number alone.
  EXPECT_EQ(world.version(), 6);
  hear("patch", Json{{"by", "pa"}, {"action", "x"}, {"version", 7}, {"patch", "broken"}});
  // The message said 7, but with a patch that is not a map the version does not move either.
  EXPECT_EQ(world.version(), 6);
  EXPECT_EQ(resyncs, 0);

  // A gap is applied and makes the mirror ask itself.
  hear("patch", Json{{"by", "pa"}, {"action", "x"}, {"version", 9}, {"patch", {{"wallet", {{"coins", 9}}}}}});
  // Versions 7 and 8 never arrived. The mirror takes the number 9 at once and asks for a full
  // state one time.
  EXPECT_EQ(world.version(), 9);
  EXPECT_EQ(needs, 1);

  // Membership changes call for a full state.
  hear("patch", Json{{"by", "pa"}, {"action", "join_world"}, {"version", 10}, {"patch", Json::object()}});
  hear("patch", Json{{"by", "pa"}, {"action", "partner_left"}, {"version", 11}, {"patch", Json::object()}});
  // One for the join and one for the leaving. Both were in order, 10 and 11 after 9, so the action
  // names are what triggered them.
  EXPECT_EQ(resyncs, 2);
  hear("resync", Json{{"by", "pa"}, {"action", "save_character"}});
  // The own resync message is ignored, which leaves one more from the partner.
  hear("resync", Json{{"by", "me"}, {"action", "save_character"}});
  EXPECT_EQ(resyncs, 3);
}

TEST_F(PartnerTest, ResetStartsTheSceneAfresh) {
  together();
  hear("pos", Json{{"x", 1}, {"y", 1}, {"r", "farm"}, {"t", 1.0}});
  hear("rest", Json{{"k", "sit"}, {"o", "o_2"}});
  partner->report_position({5, 5}, "down", "idle");
  partner->reset();
  EXPECT_FALSE(partner->online);
  // Unlike going offline, which keeps the last known room, a reset forgets where the partner was.
  // The own room stays.
  EXPECT_EQ(partner->room, "");
  EXPECT_EQ(partner->my_room, "farm");
  EXPECT_EQ(partner->rest_kind, "");
  EXPECT_EQ(partner->rest_object, "");
  EXPECT_TRUE(partner->buffer.snapshots().empty());
  // The partner counts as coming online again, and the next report is forced.
  toasts.clear();
  partner_online("farm");
  EXPECT_EQ(toasts.size(), 1u);
  // The run clock has not moved since the report before the reset and the position is the same, so
  // only the forced report can raise this count.
  const size_t n = wire->of("pos").size();
  partner->report_position({5, 5}, "down", "idle");
  EXPECT_EQ(wire->of("pos").size(), n + 1);
}

TEST_F(PartnerTest, SendIntervalAndDelayComeFromTheBalanceData) {
  EXPECT_DOUBLE_EQ(partner->send_interval(), 0.2);
  EXPECT_DOUBLE_EQ(partner->buffer.delay, 0.25);
  // A rate of 10 gives 0.1 s. Zero and negative rates cannot be turned into an interval and fall
  // back to 0.2 s.
  for (double hz : {10.0, 0.0, -3.0}) {
    auto docs = sandbox_test::docs();
    // Replaces the whole network section. The delay is written in milliseconds and read back in
    // seconds, so 100 becomes 0.1.
    docs["data/balance.json"]["network"] = {{"position_send_hz", hz}, {"interpolation_delay_ms", 100}};
    GameData d;
    // Silences the log only while these documents load, then puts the old sink back.
    auto old = log::set_sink([](log::Level, const std::string&) {});
    d.load_documents(docs);
    log::set_sink(old);
    // Built with empty hooks, as only the values read from the data are looked at.
    Partner p(d, world, clock, *rt, PartnerHooks{});
    EXPECT_DOUBLE_EQ(p.send_interval(), hz > 0 ? 1.0 / hz : 0.2) << hz;
    EXPECT_DOUBLE_EQ(p.buffer.delay, 0.1);
  }
}

}  // namespace
}  // namespace tw
