/*
 * Joins test sockets to a world's realtime channel and checks which frames each one receives. Two
 * coupled accounts share one world; frames go in through send or the hub, and what comes out
 * collects in each socket's frames. Tests clear those frames just before the step they examine, so
 * that exact counts hold. Requests to the service and the hand-moved clock supply the other
 * causes: committed actions, membership changes, token expiry and refilled allowances.
 */
#include <gtest/gtest.h>

#include "service_fixture.hpp"

namespace tw::service::test {
namespace {

class Channel : public ServiceTest {
 protected:
  // The topic is built from the world id that couple returns, so the accounts must be signed up
  // and paired first.
  void SetUp() override {
    ServiceTest::SetUp();
    a = sign_up("ann@example.com");
    b = sign_up("ben@example.com");
    wid = couple(a, b);
    topic = "realtime:world:" + wid;
  }
  // The sign-up answers of Ann and Ben, from which tok and uid take the token and the user id.
  Json a, b;
  std::string wid, topic;
};

TEST_F(Channel, JoinNeedsAValidTokenOfAMember) {
  Json c = sign_up("cat@example.com");
  Socket& s = socket();
  EXPECT_EQ(join(s, wid, "not-a-token"), "error");
  EXPECT_EQ(join(s, wid, tok(c)), "error") << "not a member";
  // The token is good and belongs to a member, but of another world: membership is checked against
  // the world named in the topic.
  EXPECT_EQ(join(s, "other-world", tok(a)), "error");
  EXPECT_EQ(join(s, wid, tok(a)), "ok");
  EXPECT_TRUE(s.has("presence_state")) << "an ok join is followed by the presence state";
  // Heartbeats are answered with the same ref.
  s.frames.clear();
  // Heartbeats go to the "phoenix" topic, not to the world's.
  send(s, "phoenix", "heartbeat", Json::object(), "42");
  ASSERT_EQ(s.frames.size(), 1u);
  EXPECT_EQ(jstr(s.frames[0], "event"), "phx_reply");
  EXPECT_EQ(jstr(s.frames[0], "ref"), "42");
  // Malformed frames get a clear answer and change nothing.
  s.frames.clear();
  // These go straight to the hub, past the send helper, to deliver text it would not build: the
  // first is not JSON at all, the second is JSON but of the wrong shape.
  svc->hub().receive(s.id, "{not json");
  svc->hub().receive(s.id, "[1,2]");
  ASSERT_EQ(s.frames.size(), 2u);
  EXPECT_EQ(jstr(s.frames[0], "event"), "system");
  // The earlier join survives the malformed frames.
  EXPECT_EQ(svc->hub().joined_count(wid), 1u);
}

TEST_F(Channel, PresenceIsKeyedByTheTokensUser) {
  Socket& sa = socket();
  Socket& sb = socket();
  ASSERT_EQ(join(sa, wid, tok(a)), "ok");
  ASSERT_EQ(join(sb, wid, tok(b)), "ok");
  sa.frames.clear();
  // B claims to be A.
  send(sb, topic, "presence", Json{{"type", "presence"}, {"event", "track"},
                                   {"payload", Json{{"user_id", uid(a)}, {"room", "kitchen"}}}});
  Json diff;
  for (auto& f : sa.frames)
    if (jstr(f, "event") == "presence_diff") diff = jobj(f, "payload");
  ASSERT_TRUE(diff.is_object());
  EXPECT_FALSE(jobj(diff, "joins").contains(uid(a)));
  // The user_id that B put in the payload is overwritten with the token's own, while harmless
  // fields such as room pass through.
  Json meta = jobj(diff, "joins")[uid(b)]["metas"][0];
  EXPECT_EQ(jstr(meta, "user_id"), uid(b));
  EXPECT_EQ(jstr(meta, "room"), "kitchen");
  // A later joiner sees B in the presence state, under B's id.
  Socket& late = socket();
  // A's second socket; one account may hold several.
  ASSERT_EQ(join(late, wid, tok(a)), "ok");
  Json state;
  for (auto& f : late.frames)
    if (jstr(f, "event") == "presence_state") state = jobj(f, "payload");
  EXPECT_TRUE(state.contains(uid(b)));
  // Leaving the channel, and a socket going away, both show as a leave.
  for (int way = 0; way < 2; ++way) {
    sa.frames.clear();
    if (way == 0) {
      send(sb, topic, "phx_leave", Json::object());
    } else {
      // The first round removed B from the channel, so B has to join and track again before a lost
      // socket can show as a leave. The frames are then cleared so that the join's own diff is not
      // taken for it.
      ASSERT_EQ(join(sb, wid, tok(b)), "ok");
      send(sb, topic, "presence", Json{{"type", "presence"}, {"event", "track"}, {"payload", Json::object()}});
      sa.frames.clear();
      svc->hub().closed(sb.id);
    }
    // This has to be fatal, since back() on an empty list is undefined.
    ASSERT_TRUE(sa.has("presence_diff")) << way;
    EXPECT_TRUE(jobj(jobj(sa.frames.back(), "payload"), "leaves").contains(uid(b))) << way;
  }
}

TEST_F(Channel, ClientBroadcastsGoToOthersAndForgedNoticesNowhere) {
  Socket& sa = socket();
  Socket& sb = socket();
  ASSERT_EQ(join(sa, wid, tok(a)), "ok");
  ASSERT_EQ(join(sb, wid, tok(b)), "ok");
  sa.frames.clear();
  sb.frames.clear();
  send(sb, topic, "broadcast", Json{{"type", "broadcast"}, {"event", "pos"}, {"payload", Json{{"x", 1}}}});
  // "patch" and "resync" are the notices the server itself sends. If a client could send them, it
  // could feed its partner a made-up state, so both are dropped and only "pos" arrives.
  send(sb, topic, "broadcast",
       Json{{"type", "broadcast"}, {"event", "patch"}, {"payload", Json{{"by", uid(a)}, {"patch", Json{{"wallet", 1}}}}}});
  send(sb, topic, "broadcast", Json{{"type", "broadcast"}, {"event", "resync"}, {"payload", Json::object()}});
  ASSERT_EQ(sa.broadcasts().size(), 1u);
  EXPECT_EQ(jstr(sa.broadcasts()[0], "event"), "pos");
  EXPECT_TRUE(sb.broadcasts().empty()) << "never back to the sender";
}

TEST_F(Channel, CommittedActionsAreBroadcastOnceToEverySocket) {
  Socket& sa = socket();
  Socket& sb = socket();
  ASSERT_EQ(join(sa, wid, tok(a)), "ok");
  ASSERT_EQ(join(sb, wid, tok(b)), "ok");
  sa.frames.clear();
  sb.frames.clear();
  Json r = action(tok(a), "fetch_water", Json::object(), "rq-1");
  ASSERT_TRUE(jbool(r, "ok")) << r.dump();
  // The same request id makes this a replay: the stored answer comes back and nothing new is
  // committed or broadcast.
  Json again = action(tok(a), "fetch_water", Json::object(), "rq-1");
  EXPECT_TRUE(jbool(again, "replayed"));
  Json failed = action(tok(a), "sell", Json{{"item", "nothing"}}, "rq-2");
  EXPECT_FALSE(jbool(failed, "ok"));
  // Unlike a client's own broadcast, the notice of a committed action also reaches the socket of
  // the player who acted.
  for (Socket* s : {&sa, &sb}) {
    auto bs = s->broadcasts();
    ASSERT_EQ(bs.size(), 1u) << "once, for the committed action only";
    EXPECT_EQ(jstr(bs[0], "event"), "patch");
    Json p = jobj(bs[0], "payload");
    EXPECT_EQ(jstr(p, "by"), uid(a));
    EXPECT_EQ(jstr(p, "action"), "fetch_water");
    EXPECT_EQ(jget(p, "version"), jget(r, "version"));
    // Version and patch equal those in the action's answer, so both players can move to the same
    // state.
    EXPECT_EQ(jget(p, "patch"), jget(r, "patch"));
  }
}

TEST_F(Channel, MembershipChangesResyncAndTheRemovedPartnerIsShutOut) {
  Socket& sa = socket();
  Socket& sb = socket();
  ASSERT_EQ(join(sa, wid, tok(a)), "ok");
  ASSERT_EQ(join(sb, wid, tok(b)), "ok");
  // B must be tracked first, or there would be no presence to take away and no diff for A to see.
  send(sb, topic, "presence", Json{{"type", "presence"}, {"event", "track"}, {"payload", Json::object()}});
  sa.frames.clear();
  sb.frames.clear();
  ASSERT_TRUE(jbool(call(tok(a), "unlink_partner"), "ok"));
  ASSERT_EQ(sa.broadcasts().size(), 1u);
  EXPECT_EQ(jstr(sa.broadcasts()[0], "event"), "resync");
  EXPECT_EQ(jstr(jobj(sa.broadcasts()[0], "payload"), "action"), "unlink_partner");
  EXPECT_TRUE(sb.has("phx_close"));
  EXPECT_TRUE(sa.has("presence_diff")) << "B's presence goes";
  EXPECT_EQ(svc->hub().joined_count(wid), 1u);
  // B's token still works for calls, as the next line shows with its null state, so the refusal
  // rests on the lost membership.
  EXPECT_EQ(join(sb, wid, tok(b)), "error") << "the rejoin is refused";
  EXPECT_TRUE(call(tok(b), "get_world_state")["state"].is_null());
  // B's broadcasts no longer reach A.
  sa.frames.clear();
  send(sb, topic, "broadcast", Json{{"type", "broadcast"}, {"event", "say"}, {"payload", Json::object()}});
  EXPECT_TRUE(sa.broadcasts().empty());
}

TEST_F(Channel, AnExpiredTokenClosesTheChannelUnlessReplaced) {
  Socket& sa = socket();
  Socket& sb = socket();
  ASSERT_EQ(join(sa, wid, tok(a)), "ok");
  ASSERT_EQ(join(sb, wid, tok(b)), "ok");
  // A sends a fresh token before the hour is up; B does not.
  clock += cfg.access_token_ttl - 100;
  int st = 0;
  Json fresh = post("/auth/v1/token", Json{{"refresh_token", jstr(a, "refresh_token")}}, "", &st,
                    "grant_type=refresh_token");
  ASSERT_EQ(st, 200);
  send(sa, topic, "access_token", Json{{"access_token", tok(fresh)}});
  // Someone else's token does not keep a channel open.
  clock += 200;
  sa.frames.clear();
  sb.frames.clear();
  // The expiry takes effect in tick; B sends nothing that could prompt it.
  svc->tick();
  EXPECT_FALSE(sa.has("phx_close"));
  EXPECT_TRUE(sb.has("phx_close"));
  EXPECT_EQ(svc->hub().joined_count(wid), 1u);
  send(sa, topic, "access_token", Json{{"access_token", tok(b)}});
  EXPECT_TRUE(sa.has("phx_close"));
}

TEST_F(Channel, OneAccountJoinsAFewSocketsAtOnce) {
  std::vector<Socket*> mine;
  for (size_t i = 0; i < ChannelHub::kMaxSocketsPerUser; ++i) {
    // The pointers are used after further calls to socket(), so the fixture must keep its sockets
    // where adding one does not move the others.
    mine.push_back(&socket());
    ASSERT_EQ(join(*mine.back(), wid, tok(a)), "ok") << i;
  }
  Socket& extra = socket();
  EXPECT_EQ(join(extra, wid, tok(a)), "error");
  // The extra socket has received nothing before, so its first frame is the refusal.
  EXPECT_EQ(jstr(jobj(jobj(extra.frames.front(), "payload"), "response"), "reason"), "too many sockets");
  // A rejoin on a socket already counted, and the partner, are not held back.
  EXPECT_EQ(join(*mine.front(), wid, tok(a)), "ok");
  Socket& partner = socket();
  EXPECT_EQ(join(partner, wid, tok(b)), "ok");
  // One gone makes room.
  svc->hub().closed(mine.back()->id);
  EXPECT_EQ(join(extra, wid, tok(a)), "ok");
}

TEST_F(Channel, ClientBroadcastsAndPresenceChangesAreHeldToARatePerSocket) {
  Socket& sa = socket();
  Socket& sb = socket();
  ASSERT_EQ(join(sa, wid, tok(a)), "ok");
  ASSERT_EQ(join(sb, wid, tok(b)), "ok");
  // Sends n frames from B without moving the clock and returns how many reached A, so nothing is
  // refilled during a flood. The 600 used below must stay above the burst for the limit to show.
  auto flood = [&](int n, size_t bytes) {
    sa.frames.clear();
    for (int i = 0; i < n; ++i)
      send(sb, topic, "broadcast",
           Json{{"type", "broadcast"}, {"event", "say"}, {"payload", Json{{"t", std::string(bytes, 'x')}}}});
    return sa.broadcasts().size();
  };
  const size_t burst = static_cast<size_t>(ChannelHub::kBroadcastBurst);
  const size_t per_second = static_cast<size_t>(ChannelHub::kBroadcastsPerSecond);
  EXPECT_EQ(flood(600, 10), burst) << "small frames: the burst, then nothing";
  clock += 1.0;
  EXPECT_EQ(flood(600, 10), per_second) << "a second later, a second's worth";
  clock += 10.0;
  // Large frames run out of bytes first: 600 of 60 KB would be 36 MB for the partner.
  size_t big = flood(600, 60 * 1024);
  EXPECT_GE(big, 1u);
  // An upper bound and not an exact count, because the JSON around the 60 KB text uses up bytes
  // too. The check before it makes sure a single frame of this size still gets through.
  EXPECT_LE(big, static_cast<size_t>(ChannelHub::kBroadcastByteBurst / (60 * 1024)));
  // Another socket has its own allowance.
  clock += 10.0;
  Socket& sb2 = socket();
  ASSERT_EQ(join(sb2, wid, tok(b)), "ok");
  // Empties the first socket's allowance with no time passing afterwards, so the frame from B's
  // second socket can only get through on an allowance of its own.
  flood(600, 10);
  sa.frames.clear();
  send(sb2, topic, "broadcast", Json{{"type", "broadcast"}, {"event", "emote"}, {"payload", Json::object()}});
  EXPECT_EQ(sa.broadcasts().size(), 1u);
  // Presence changes reach the whole topic too, and share the allowance.
  clock += 10.0;
  sa.frames.clear();
  for (int i = 0; i < 600; ++i)
    send(sb, topic, "presence", Json{{"type", "presence"}, {"event", "track"}, {"payload", Json{{"room", "farm"}}}});
  size_t diffs = 0;
  // The comparison adds 1 for each presence_diff and 0 for other frames. The ten seconds before
  // the loop must refill the whole burst for the exact count to hold.
  for (auto& f : sa.frames) diffs += jstr(f, "event") == "presence_diff";
  EXPECT_EQ(diffs, burst);
}

}  // namespace
}  // namespace tw::service::test
