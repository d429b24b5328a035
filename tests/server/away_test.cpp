// The "while you were away" list.
#include <gtest/gtest.h>

#include "server/away.hpp"
#include "server_fixture.hpp"

namespace tw::testing {
namespace {

// Fixture that writes event rows straight into the world and then asks away_summary for the list
// one member would see. Tests move h.now by hand, because the length of the absence runs from the
// since argument to that clock.
class Away : public ServerTest {
 protected:
  void event(const std::string& kind, Json actor, Json payload, double at) {
    Json e = Json::object();
    // Ids follow the list size: an event pushed into an empty list gets 2, the next one 3. They
    // stay distinct as long as a test removes no rows.
    e["id"] = static_cast<int64_t>(h.world()["events"].size() + 2);
    e["actor_id"] = std::move(actor);
    e["kind"] = kind;
    e["payload"] = std::move(payload);
    e["created_at"] = at;
    h.world()["events"].push_back(e);
  }
  Json summary(double since, const std::string& user = "u1") {
    // away_summary is called directly here, not through h.call, so the request has to be opened by
    // hand first.
    h.s().begin_request();
    return away_summary(h.s(), h.world(), user, Json(since));
  }
  static std::vector<std::string> kinds(const Json& items) {
    std::vector<std::string> k;
    for (const Json& i : items) k.push_back(i["kind"]);
    return k;
  }
};

TEST_F(Away, ShortAbsencesAndFirstVisitsGiveNothing) {
  const double t0 = h.now;
  event("fox_raid", nullptr, Json::object(), t0 + 10);
  // Nine minutes away is too short and exactly ten is enough, so the limit is inclusive. The fox
  // event exists in both cases; only the clock differs.
  h.now = t0 + 9 * 60;
  EXPECT_TRUE(summary(t0).empty());
  h.s().begin_request();
  EXPECT_TRUE(away_summary(h.s(), h.world(), "u1", Json()).empty());
  h.now = t0 + 10 * 60;
  EXPECT_EQ(kinds(summary(t0)), std::vector<std::string>{"fox_raid"});
}

TEST_F(Away, PartnerEventsAreGroupedAndOnlyThePartnersCount) {
  const double t0 = h.now;
  event("harvest", "u2", Json{{"crop", "carrot"}, {"qty", 3}}, t0 + 5);
  event("harvest", "u2", Json{{"crop", "carrot"}, {"qty", 2}}, t0 + 6);
  event("harvest", "u1", Json{{"crop", "carrot"}, {"qty", 9}}, t0 + 7);   // own
  event("harvest", nullptr, Json{{"crop", "carrot"}, {"qty", 9}}, t0 + 8);  // the world's
  event("plant", "u2", Json{{"crop", "carrot"}}, t0 + 9);
  event("plant", "u2", Json{{"crop", "carrot"}}, t0 + 10);
  event("note", "u2", Json{{"text", "hi"}}, t0 + 11);
  event("sell", "u2", Json{{"item", "carrot"}}, t0 + 12);  // no phrase
  // Pushed last but dated earliest, so the filter has to go by created_at and not by position in
  // the list.
  event("harvest", "u2", Json{{"crop", "carrot"}, {"qty", 4}}, t0 - 1);  // before the visit
  h.now = t0 + 3600;
  Json items = summary(t0);
  // The note was logged after the harvests and plantings yet comes first, so the order is by kind,
  // not time. Harvests add up their qty, 3 + 2 = 5, while plantings carry none and are counted per
  // event.
  ASSERT_EQ(kinds(items), (std::vector<std::string>{"note", "partner_harvest", "partner_plant"}));
  EXPECT_EQ(items[0]["text"], "Bo left you a note");
  EXPECT_EQ(items[1]["text"], "Bo harvested 5 carrots");
  EXPECT_EQ(items[1]["icon"], "leaf");
  EXPECT_EQ(items[2]["text"], "Bo planted 2 carrots");
}

TEST_F(Away, CareEventsAreCappedAtFourAndTheListAtEight) {
  const double t0 = h.now;
  for (int i = 0; i < 5; ++i) event("fox_chased", nullptr, Json{{"dog", true}, {"dog_name", "Rex"}}, t0 + i + 1);
  event("animal_died", nullptr, Json::object(), t0 + 20);
  h.world()["synergy"] = 10;
  // The stamp equals the clock set below, so no time passes for the synergy value before it is
  // read.
  h.world()["synergy_at"] = t0 + 3600;
  event("note", "u2", Json::object(), t0 + 30);
  // Each contribution names a different project, so they stay separate items and can push the list
  // past its limit.
  for (int i = 0; i < 6; ++i) event("contribute", "u2", Json{{"project", "p" + std::to_string(i)}}, t0 + 40 + i);
  h.now = t0 + 3600;
  Json items = summary(t0);
  // Four fox items, synergy_low, the note and two contributions make 8. The fifth chase and the
  // animal_died event fall to the cap of four, which synergy_low does not count against; four
  // contributions fall to the cap of eight.
  ASSERT_EQ(items.size(), 8u);
  EXPECT_EQ(items[0]["text"], "Rex chased a fox away from the hens!");
  EXPECT_EQ(kinds(items),
            (std::vector<std::string>{"fox_chased", "fox_chased", "fox_chased", "fox_chased", "synergy_low",
                                      "note", "partner_contribute", "partner_contribute"}));
}

TEST_F(Away, OneSpotItemPerRoom) {
  const double t0 = h.now;
  Json& spots = h.world()["rooms"]["kitchen"]["spots"];
  for (int i = 0; i < 3; ++i)
    spots.push_back(Json{{"id", "s_" + std::to_string(i)}, {"type", "Crumbs"}, {"x", i}, {"y", 1},
                         {"t", static_cast<int64_t>(t0) + 100 + i}});
  h.world()["rooms"]["farm"]["spots"].push_back(
      Json{{"id", "s_f"}, {"type", "branch"}, {"x", 3}, {"y", 3}, {"t", static_cast<int64_t>(t0) + 100}});
  h.now = t0 + 3600;
  Json items = summary(t0);
  ASSERT_EQ(kinds(items), (std::vector<std::string>{"spot", "spot"}));
  EXPECT_EQ(items[0]["text"], "A bit of crumbs appeared in the kitchen");
  EXPECT_EQ(items[0]["icon"], "broom");
  EXPECT_EQ(items[1]["text"], "branch turned up on the farm");
  EXPECT_EQ(items[1]["icon"], "sparkle");
}

TEST_F(Away, SessionStartCarriesTheSummary) {
  const double t0 = h.now;
  event("fox_raid", nullptr, Json::object(), t0 + 10);
  h.now = t0 + 3600;
  // No since value is passed, so the server must hold the last visit itself and build the list
  // before moving that time on.
  Json r = h.call("u1", "session_start");
  ASSERT_TRUE(r["ok"].get<bool>());
  EXPECT_EQ(kinds(r["away"]), std::vector<std::string>{"fox_raid"});
  // The second start right after finds nothing new.
  EXPECT_TRUE(h.call("u1", "session_start")["away"].empty());
}

}  // namespace
}  // namespace tw::testing
