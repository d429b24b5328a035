// Feed events, memories, stats and the co-op detection windows.
#include "server_fixture.hpp"

namespace tw::testing {
namespace {

// Shared base for these tests. The tests reach the server in two ways: through a request
// (in_request, or h.act on a handler registered with on), or by calling h.s() directly after
// begin_request.
class Feed : public ServerTest {
 protected:
  // Writes a recent_actions row straight into the stored world, dated age seconds before h.now, so
  // a test can place a partner's action on either side of a window edge without running that
  // action.
  void recent(const std::string& user, const std::string& action, double age,
              const Json& payload = Json::object()) {
    h.world()["recent_actions"].push_back(
        {{"user", user}, {"action", action}, {"payload", payload}, {"t", h.now - age}});
  }
};

TEST_F(Feed, EventIdsStartAtTwoAndNeverRepeat) {
  // The ids run from 2 to 202 for 201 events. The stored list holds 200, so id 2 (i = 0) falls off
  // the front and id 3 (i = 1) becomes the oldest.
  Json w = in_request([](LocalServer& s, Json& w) {
    for (int i = 0; i < 201; ++i) s.feed(w, Json(), "tick", {{"i", i}});
  });
  const Json& events = w["events"];
  ASSERT_EQ(events.size(), 200u);
  EXPECT_EQ(events[0]["payload"]["i"], 1);  // the oldest dropped
  EXPECT_EQ(events[0]["id"], 3);
  EXPECT_EQ(events.back()["id"], 202);
  // next_event_id holds the last id handed out, not the next free one; feed raises it first and
  // then uses it.
  EXPECT_EQ(w["next_event_id"], 202);
  EXPECT_TRUE(events[0]["actor_id"].is_null());
  // The request's own list is not cut to 200, so the event that was dropped from the world is
  // still counted here.
  EXPECT_EQ(h.s().new_events().size(), 201u);
}

TEST_F(Feed, APatchCarriesExactlyTheRequestsEventsInOrder) {
  on("test_three", [](LocalServer& s, Json& w, const std::string& u, const Json&) {
    s.feed(w, Json(u), "plant", {{"crop", "carrot"}});
    s.feed(w, Json(u), "harvest", {{"crop", "carrot"}, {"qty", 2}});
    s.feed(w, Json(), "repaired", {{"building", "barn"}});
    return Json::object();
  });
  h.world()["events"] = Json::array({{{"id", 9}, {"kind", "old"}}});
  // The counter at 9 matches the old event's id, so the three new events get 10, 11 and 12. The
  // old one must stay out of the patch, which is why the size below is 3 and not 4.
  h.world()["next_event_id"] = 9;
  Json r = h.act("u2", "test_three");
  const Json& feed = r["patch"]["feed"];
  ASSERT_EQ(feed.size(), 3u);
  EXPECT_EQ(feed[0]["id"], 10);
  EXPECT_EQ(feed[0]["actor_id"], "u2");
  EXPECT_EQ(feed[0]["created_at"], h.now);
  EXPECT_EQ(feed[2]["kind"], "repaired");
}

TEST_F(Feed, MemoriesAreNewestFirstAndCut) {
  Json w = in_request([](LocalServer& s, Json& w) {
    s.memory(w, Json("u1"), "manual", std::string(70, 't'), std::string(300, 'd'), {{"k", 1}});
    // memory_once goes by the event type: the second call has another title but the same type, so
    // it adds nothing and answers false. That leaves four memories from five calls.
    EXPECT_TRUE(s.memory_once(w, Json(), "first_coop", "A", "B"));
    EXPECT_FALSE(s.memory_once(w, Json(), "first_coop", "A again", "B"));
    s.memory(w, Json(), "goodbye_a1", "Goodbye", "");
    s.memory(w, Json(), "goodbye_a2", "Goodbye", "");
  });
  const Json& m = w["memories"];
  ASSERT_EQ(m.size(), 4u);
  EXPECT_EQ(m[0]["event_type"], "goodbye_a2");
  // The manual memory was written first, so it is last at index 3. Its title is cut from 70 to 60
  // characters and its description from 300 to 280.
  EXPECT_EQ(m[3]["title"].get<std::string>().size(), 60u);
  EXPECT_EQ(m[3]["description"].get<std::string>().size(), 280u);
  EXPECT_EQ(m[3]["created_by"], "u1");
  EXPECT_TRUE(m[2]["created_by"].is_null());
  EXPECT_EQ(m[3]["id"].get<std::string>().substr(0, 2), "m_");
  EXPECT_EQ(m[3]["id"].get<std::string>().size(), 12u);
  EXPECT_TRUE(h.s().is_dirty("memories"));
}

TEST_F(Feed, PartnerRecentWindowEdges) {
  struct Case {
    std::string user;
    std::string action;
    double age;
    Json payload;
    Json match;
    double window;
    bool want;
  };
  // A window of -1 selects the default, which the first two rows pin at 120 s with the edge
  // included. An explicit 300 replaces it and includes its edge too.
  const Case cases[] = {
      {"u2", "harvest", 120, {}, Json::object(), -1, true},    // exactly at the edge
      {"u2", "harvest", 121, {}, Json::object(), -1, false},
      {"u1", "harvest", 10, {}, Json::object(), -1, false},    // my own action
      {"u2", "plant", 10, {}, Json::object(), -1, false},
      {"u2", "clean", 5, {{"room", "kitchen"}}, {{"room", "kitchen"}}, -1, true},
      {"u2", "clean", 5, {{"room", "bedroom"}}, {{"room", "kitchen"}}, -1, false},
      {"u2", "clean", 5, Json::object(), {{"room", "kitchen"}}, -1, false},   // key missing
      {"u2", "pet_animal", 5, {{"animal", 7}}, {{"animal", "7"}}, -1, true},  // compared as text
      {"u2", "pet_animal", 300, {{"animal", "a"}}, {{"animal", "a"}}, 300, true},
      {"u2", "pet_animal", 301, {{"animal", "a"}}, {{"animal", "a"}}, 300, false},
  };
  for (const auto& c : cases) {
    h.world()["recent_actions"] = Json::array();
    // An empty brace in the table gives a null Json, so it is turned into an object here to store
    // the row with the payload shape of a real action.
    recent(c.user, c.action, c.age, c.payload.is_null() ? Json::object() : c.payload);
    h.s().begin_request();
    // The action list is the same for the whole table. "plant" is not in it, so the plant row
    // fails on its name although its user and age would match.
    std::vector<std::string> names = {"harvest", "clean", "pet_animal"};
    EXPECT_EQ(h.s().partner_recent(h.world(), "u1", names, c.match, c.window), c.want)
        << c.user << " " << c.action << " " << c.age;
  }
}

TEST_F(Feed, CoopBonusStarsStopAtTheDailyCap) {
  Json w = h.world();
  h.s().begin_request();
  Json results = Json::array();
  // Four bonuses on one day: the first three give a star and the fourth does not. The fourth is
  // still a coop action, so coop_total reaches 4 while coop_stars stays at 3.
  for (int i = 0; i < 4; ++i) results.push_back(h.s().coop_bonus(w, "u1", "harvest"));
  EXPECT_EQ(results[0], (Json{{"coop", true}, {"kind", "harvest"}, {"star", true},
                              {"bonus_pct", 15}, {"synergy", 5}}));
  EXPECT_TRUE(results[2]["star"].get<bool>());
  EXPECT_FALSE(results[3]["star"].get<bool>());
  EXPECT_EQ(results[2]["synergy"], 0);  // the coop synergy cap of the test balance is 2
  EXPECT_EQ(w["cozy_stars"], 3);
  EXPECT_EQ(w["stats"]["coop_stars"], 3);
  EXPECT_EQ(w["stats"]["coop_total"], 4);
  int firsts = 0;
  for (const auto& m : w["memories"]) firsts += m["event_type"] == "first_coop";
  // Four bonuses leave a single first_coop memory.
  EXPECT_EQ(firsts, 1);
  // A new local day gives stars again.
  h.now += 86400;
  h.s().begin_request();
  EXPECT_TRUE(h.s().coop_bonus(w, "u1", "clean")["star"].get<bool>());
  // Only the star allowance starts over with the day; coop_total runs on from 4 to 5.
  EXPECT_EQ(w["stats"]["coop_total"], 5);
}

TEST_F(Feed, CoopBonusAdvancesTheCoopQuests) {
  Json w = h.world();
  h.s().begin_request();
  h.s().ensure_quests(w);
  h.s().ensure_progress_rows(w);
  std::string week = h.s().week_key(w);
  // The row is written after ensure_quests, under the key of quest id and week, so the test has a
  // known coop quest at progress 0 whatever quests were set up before.
  w["quests"]["w_coop|" + week] = {{"quest_id", "w_coop"}, {"kind", "weekly"}, {"period", week},
                                   {"progress", 0}, {"target", 3}, {"completed_at", nullptr}};
  h.s().coop_bonus(w, "u2", "move");
  EXPECT_EQ(w["quests"]["w_coop|" + week]["progress"], 1);
}

TEST_F(Feed, StatCounters) {
  Json w = in_request([](LocalServer& s, Json& w) {
    s.stat_inc(w, "planted_total");
    // A missing counter starts at 0 and the step defaults to 1, so the two calls give 1 + 4 = 5.
    s.stat_inc(w, "planted_total", 4);
  });
  EXPECT_EQ(w["stats"]["planted_total"], 5);
}

}  // namespace
}  // namespace tw::testing
