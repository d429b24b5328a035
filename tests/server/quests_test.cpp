// Quest rows: daily and weekly picks, quest events, stat goals and chapter completion.
#include "server_fixture.hpp"

namespace tw::testing {
namespace {

// Checks how quest rows are made, how they advance and how they complete chapters. Rows live in
// one table under the key "quest id|period", where the period is a day key, a week key or "all".
// Events add to the rows that match them, while stat goals are read from the world by
// refresh_goals, which also completes chapters. Most tests work on a copy of the world and call
// these steps directly; the others send an action and let the pipeline run them.
class Quests : public ServerTest {
 protected:
  // Picks rows by their stored period, so dailies, weeklies and lasting rows can be counted apart.
  std::vector<std::string> rows_with(const Json& w, const std::string& period) {
    std::vector<std::string> out;
    for (const auto& r : w["quests"])
      if (r["period"] == period) out.push_back(r["quest_id"]);
    return out;
  }
  // Indexing adds a null entry for an unknown key, so a mistyped key shows up as a failed
  // comparison and not as an error.
  Json& row(Json& w, const std::string& key) { return w["quests"][key]; }
};

TEST_F(Quests, FirstRequestOfTheDayPicksTheDailiesOnce) {
  // The day and week keys are read outside an action, so a request is opened by hand.
  h.s().begin_request();
  std::string today = h.s().day_key(h.world()), week = h.s().week_key(h.world());
  h.act("u1", "no_handler_but_fine");  // fails: nothing is kept
  EXPECT_TRUE(h.world()["quests"].empty());
  on("test_ok", [](LocalServer&, Json&, const std::string&, const Json&) { return Json::object(); });
  Json r = h.act("u1", "test_ok");
  EXPECT_EQ(rows_with(h.world(), today).size(), 3u);
  EXPECT_EQ(rows_with(h.world(), week).size(), 2u);
  EXPECT_TRUE(r["patch"].contains("quests"));
  const Json& one = h.world()["quests"].begin().value();
  EXPECT_EQ(one["progress"], 0);
  EXPECT_TRUE(one["completed_at"].is_null());
  Json again = h.act("u1", "test_ok");
  // Still the three dailies and two weeklies. With no new row, the patch leaves quests out.
  EXPECT_EQ(h.world()["quests"].size(), 5u);
  EXPECT_FALSE(again["patch"].contains("quests"));
  // After local midnight, three more.
  h.now += 86400;
  h.act("u1", "test_ok");
  // The next day adds three dailies to the five rows; old dailies stay and the week has not
  // changed.
  EXPECT_EQ(h.world()["quests"].size(), 8u);
}

TEST_F(Quests, FewerDefinitionsThanPicksTakesThemAll) {
  auto docs = server_test_docs();
  docs["data/quests/quests.json"] = Json::parse(R"({"quests": [
    {"id": "a", "kind": "daily"}, {"id": "b", "kind": "daily", "count": 4}]})");
  ServerHarness two(docs);
  two.add_world("w1", {"u1"});
  two.s().begin_request();
  // A copy, so the rows are added here and not in the stored world.
  Json w = two.world();
  two.s().ensure_quests(w);
  ASSERT_EQ(w["quests"].size(), 2u);
  std::string today = two.s().day_key(w);
  // The row takes its target from the definition's "count".
  EXPECT_EQ(w["quests"]["b|" + today]["target"], 4);
  EXPECT_EQ(w["quests"]["b|" + today]["kind"], "daily");
}

TEST_F(Quests, ProgressRowsForLongCoupleChapterLifeBookAndProjects) {
  Json w = in_request([](LocalServer& s, Json& w) { s.ensure_progress_rows(w); });
  for (const char* key : {"l_harvest|all", "l_types|all", "c_animals|all", "g_plant|all",
                          "g_chair|all", "g_kiss|all"})
    EXPECT_TRUE(w["quests"].contains(key)) << key;
  EXPECT_EQ(w["quests"]["g_plant|all"]["kind"], "chapter");
  // The six keys above are the full set, so no daily or weekly row is made here.
  EXPECT_EQ(w["quests"].size(), 6u);
  EXPECT_EQ(w["life_book"].size(), 3u);
  EXPECT_EQ(w["projects"].size(), 1u);  // "hidden" is not available
  EXPECT_EQ(w["projects"]["greenhouse"]["contributions"], Json::object());
  // Adding these rows must not mark any part of the world as changed.
  EXPECT_TRUE(h.s().dirty_keys().empty());
}

TEST_F(Quests, EventsAdvanceMatchingCurrentRows) {
  Json w = h.world();
  h.s().begin_request();
  std::string today = h.s().day_key(w), week = h.s().week_key(w);
  // Writes rows by hand, so the test does not depend on which quests are picked. The kind is "x"
  // throughout, so matching cannot rest on it.
  auto put = [&](const std::string& id, const std::string& period, int64_t target) {
    w["quests"][id + "|" + period] = {{"quest_id", id}, {"kind", "x"}, {"period", period},
                                      {"progress", 0}, {"target", target},
                                      {"completed_at", nullptr}, {"claimed_at", nullptr}};
  };
  put("d_harvest", today, 5);
  put("w_harvest", week, 20);
  put("l_harvest", "all", 4);
  put("d_harvest", "d:2000-01-01", 5);  // a past day
  put("d_plant", today, 2);
  put("d_sell", today, 3);
  put("d_clean", today, 1);
  put("w_place", week, 2);
  put("g_chair", "all", 1);

  // Two events of 3 make 6. That is cut to the targets 5 and 4 in the daily and the lasting row,
  // and counts in full towards the weekly 20.
  h.s().quest_event(w, "harvest", 3, "carrot");
  h.s().quest_event(w, "harvest", 3, "carrot");
  EXPECT_EQ(row(w, "d_harvest|" + today)["progress"], 5);  // never past the target
  EXPECT_EQ(row(w, "d_harvest|" + today)["completed_at"], h.now);
  EXPECT_EQ(row(w, "w_harvest|" + week)["progress"], 6);
  EXPECT_EQ(row(w, "l_harvest|all")["progress"], 4);
  EXPECT_EQ(row(w, "d_harvest|d:2000-01-01")["progress"], 0);

  h.s().quest_event(w, "plant", 1, "tomato");
  h.s().quest_event(w, "plant", 1);  // no target never matches one that names a target
  EXPECT_EQ(row(w, "d_plant|" + today)["progress"], 0);
  h.s().quest_event(w, "plant", 1, "carrot");
  EXPECT_EQ(row(w, "d_plant|" + today)["progress"], 1);

  h.s().quest_event(w, "sell", 2, "carrot", "", "crop");  // matched by category
  EXPECT_EQ(row(w, "d_sell|" + today)["progress"], 2);

  // The row asks for the kitchen, so neither another room nor a missing room counts.
  h.s().quest_event(w, "clean", 1, "dust", "bedroom");
  h.s().quest_event(w, "clean", 1, "dust");
  EXPECT_EQ(row(w, "d_clean|" + today)["progress"], 0);
  h.s().quest_event(w, "clean", 1, "dust", "kitchen");
  EXPECT_EQ(row(w, "d_clean|" + today)["progress"], 1);

  // One event can advance several rows: here a weekly one and a chapter goal.
  h.s().quest_event(w, "place", 1, "chair", "bedroom", "furniture");
  EXPECT_EQ(row(w, "w_place|" + week)["progress"], 1);
  EXPECT_EQ(row(w, "g_chair|all")["progress"], 1);

  // An amount of 0 leaves even a matching, unfinished row at 6.
  h.s().quest_event(w, "harvest", 0, "carrot");
  EXPECT_EQ(row(w, "w_harvest|" + week)["progress"], 6);
  EXPECT_TRUE(h.s().is_dirty("quests"));
}

TEST_F(Quests, StatGoalsFollowTheWorldAndMayGoDown) {
  Json w = in_request([](LocalServer& s, Json& w) { s.ensure_progress_rows(w); });
  w["stats"]["harvest_types"] = Json::array({"carrot"});
  // Three animals against a target of two: progress stops at 2 and the goal is complete.
  w["animals"] = Json::array({{{"id", "a"}}, {{"id", "b"}}, {{"id", "c"}}});
  h.s().begin_request();
  h.s().refresh_goals(w);
  EXPECT_EQ(row(w, "l_types|all")["progress"], 1);
  EXPECT_TRUE(row(w, "l_types|all")["completed_at"].is_null());
  EXPECT_EQ(row(w, "c_animals|all")["progress"], 2);
  EXPECT_EQ(row(w, "c_animals|all")["completed_at"], h.now);
  // Unfinished goals follow the world down; finished ones stay finished.
  w["stats"]["harvest_types"] = Json::array();
  w["animals"] = Json::array();
  // l_types was unfinished at 1 and falls back to 0, while c_animals keeps its 2 with no animals
  // left.
  h.s().refresh_goals(w);
  EXPECT_EQ(row(w, "l_types|all")["progress"], 0);
  EXPECT_EQ(row(w, "c_animals|all")["progress"], 2);
}

TEST_F(Quests, ChaptersCompleteWhenAllTheirGoalsAre) {
  Json w = in_request([](LocalServer& s, Json& w) { s.ensure_progress_rows(w); });
  h.s().begin_request();
  h.s().refresh_goals(w);
  EXPECT_TRUE(w["life_book"]["ch1"]["completed_at"].is_null());
  EXPECT_EQ(w["life_book"]["ch3"]["completed_at"], h.now);  // no goals: complete at once
  // The event finishes the goal, and the refresh after it completes the chapter.
  h.s().quest_event(w, "couple_kiss");
  h.s().refresh_goals(w);
  // Chapter 2 completes although chapter 1 is neither complete nor claimed.
  EXPECT_EQ(w["life_book"]["ch2"]["completed_at"], h.now);
  EXPECT_TRUE(w["life_book"]["ch1"]["completed_at"].is_null());
  EXPECT_TRUE(h.s().is_dirty("life_book"));
}

TEST_F(Quests, AChapterGoalCompletesItsChapterInTheSameAction) {
  // The prepared rows go back into the stored world, because act works from there.
  h.world() = in_request([](LocalServer& s, Json& w) { s.ensure_progress_rows(w); });
  // Finishes one goal by hand, which leaves g_chair as the last open goal of chapter 1.
  h.world()["quests"]["g_plant|all"]["progress"] = 1;
  h.world()["quests"]["g_plant|all"]["completed_at"] = h.now - 5;
  on("test_place", [](LocalServer& s, Json& w, const std::string&, const Json&) {
    s.quest_event(w, "place", 1, "chair", "bedroom", "furniture");
    return Json::object();
  });
  Json r = h.act("u1", "test_place");
  ASSERT_TRUE(r["ok"].get<bool>());
  // The handler reports the event and nothing more; the pipeline completes the chapter, at the
  // time of this request and not of the earlier goal.
  EXPECT_EQ(h.world()["life_book"]["ch1"]["completed_at"], h.now);
  ASSERT_TRUE(r["patch"].contains("life_book"));
  // A failing action advances nothing.
  on("test_place_fail", [](LocalServer& s, Json& w, const std::string&, const Json&) {
    s.quest_event(w, "couple_kiss");
    s.fail("nope");
    return Json();
  });
  h.act("u1", "test_place_fail");
  // The kiss had advanced the row in the working copy, which was dropped with the failure.
  EXPECT_EQ(h.world()["quests"]["g_kiss|all"]["progress"], 0);
}

}  // namespace
}  // namespace tw::testing
