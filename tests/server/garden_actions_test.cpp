// Planting, watering, harvesting, clearing, fetching water and selling.
#include <gtest/gtest.h>

#include "farm_docs.hpp"

namespace tw::testing {
namespace {

// Base for the garden tests: a farm with three tilled cells, two carrot seeds and a can. Tests set
// up special cases by editing the stored world through w() and then act as a player would.
class GardenActions : public FarmTest {
 protected:
  void SetUp() override {
    FarmTest::SetUp();
    // A field plot's id is y * 100 + x, so these are the cells (5, 7), (6, 7) and (7, 7). The base
    // SetUp has to run first, since it adds the world being edited.
    farm()["tilled"] = Json::parse("[705, 706, 707]");
    w()["inventory"]["carrot_seed"] = 2;
    w()["inventory"]["watering_can"] = 1;
  }
  static Json plant_at(int64_t x, int64_t y, const std::string& crop) {
    Json p = cell(x, y);
    p["crop"] = crop;
    return p;
  }
  // Addresses a plot by id instead of by cell. Greenhouse plots are reached this way, with ids
  // from 10000 on. An empty crop leaves the key out.
  static Json plot(int64_t id, const std::string& crop = "") {
    Json p = Json::object();
    p["plot"] = id;
    if (!crop.empty()) p["crop"] = crop;
    return p;
  }
  // Answers a reference into the crops array, which adding or removing a crop can invalidate; call
  // it again after such an action.
  Json& crop_on(int64_t plot_id) {
    for (Json& c : w()["crops"])
      if (c["plot"] == plot_id) return c;
    static Json none;
    // The fallback is shared between calls, so it is set back to null in case a caller wrote to it
    // through an earlier reference.
    none = Json();
    return none;
  }
  // Forces one weather over [from, until).
  void weather(const std::string& kind, double from, double until) {
    w()["stats"]["weather_override"] = Json{{"weather", kind}, {"from", from}, {"until", until}};
  }
  // Answers the whole response rather than the result, because the tests read both error and
  // detail.
  Json sell(const std::string& item, int qty) { return h.act("u1", "sell", Json{{"item", item}, {"qty", qty}}); }
};

TEST_F(GardenActions, FullLoopTillPlantWaterRainHarvest) {
  const double t0 = h.now;
  // Clears the tilled cells from SetUp so that the till action itself has to make plot 705
  // plantable.
  farm()["tilled"] = Json::array();
  w()["inventory"]["hoe"] = 1;
  ok("u1", "till", cell(5, 7));
  Json r = ok("u1", "plant", plant_at(5, 7, "carrot"));
  EXPECT_EQ(r, Json::parse(R"({"plot": 705, "crop": "carrot", "used": "carrot_seed"})"));
  Json& c = crop_on(705);
  EXPECT_EQ(c["planted_by"], "u1");
  EXPECT_EQ(c["water_count"], 0);
  EXPECT_TRUE(c["last_watered_at"].is_null());
  EXPECT_EQ(c["id"].get<std::string>().rfind("c_", 0), 0u);
  EXPECT_EQ(w()["stats"]["planted_total"], 1);

  // A fresh crop is thirsty; the can starts empty.
  EXPECT_EQ(err("u1", "water", cell(5, 7)), "need_water");
  // A fetch fills the can to 6, and one watering takes 1 of it, leaving 5.
  EXPECT_EQ(ok("u1", "fetch_water")["water"], 6);
  EXPECT_EQ(err("u1", "fetch_water"), "already_full");
  EXPECT_EQ(ok("u1", "water", cell(5, 7))["wilted"], 0);
  EXPECT_EQ(w()["members"][0]["water"], 5);
  EXPECT_EQ(crop_on(705)["water_count"], 1);
  // Watered: growing for 300 s, and the can is left alone.
  EXPECT_EQ(err("u1", "water", cell(5, 7)), "not_thirsty");
  // A refused watering costs no water.
  EXPECT_EQ(w()["members"][0]["water"], 5);
  EXPECT_EQ(err("u1", "harvest", cell(5, 7)), "not_ready");

  // Rain does the other two waterings.
  weather("rain", t0, t0 + 7200);
  // A carrot needs 900 s and 3 waterings, so one watering carries it for 300 s. The can covers 0
  // to 300 and the rain supplies the waterings due at 300 and 600, which makes the crop ripe
  // exactly at 900.
  h.now = t0 + 900;
  EXPECT_EQ(err("u1", "water", cell(5, 7)), "not_thirsty");
  const int64_t xp = w()["cozy_xp"];
  r = h.act("u1", "harvest", cell(5, 7));
  ASSERT_TRUE(r["ok"].get<bool>()) << r.dump();
  EXPECT_EQ(r["result"], Json::parse(R"({"plot": 705, "item": "carrot", "qty": 2, "left": 0,
      "wilted": 0, "coop": null})"));
  EXPECT_TRUE(crop_on(705).is_null());  // an annual is gone
  EXPECT_EQ(w()["inventory"]["carrot"], 2);
  EXPECT_GT(w()["cozy_xp"].get<int64_t>(), xp);
  EXPECT_EQ(w()["stats"]["harvest_types"], Json::parse(R"(["carrot"])"));
  // harvest_total counts items, not harvests: one harvest of 2 carrots adds 2.
  EXPECT_EQ(w()["stats"]["harvest_total"], 2);
  ASSERT_FALSE(w()["memories"].empty());
  EXPECT_EQ(w()["memories"][0]["event_type"], "first_harvest");
  EXPECT_EQ(w()["memories"][0]["description"], "We grew carrots together!");
  EXPECT_EQ(w()["memories"][0]["metadata"], Json::parse(R"({"crop": "carrot", "qty": 2})"));
  EXPECT_EQ(event_kinds().back(), "harvest");

  // The tilled cell is free again for the next planting.
  EXPECT_TRUE(ok("u1", "plant", plant_at(5, 7, "carrot"))["plot"] == 705);
}

TEST_F(GardenActions, PlantRefusals) {
  // Occupies plot 706, which is tilled, so the "cell taken" case fails on the crop and not on the
  // soil.
  w()["crops"].push_back(Json::parse(R"({"id": "c_x", "plot": 706, "crop": "carrot", "planted_at": 0})"));
  w()["inventory"]["berry"] = 1;  // a perennial's harvest never replaces its seed
  struct Case {
    const char* name;
    Json payload;
    std::string code, detail;
  } cases[] = {
      {"unknown crop", plant_at(5, 7, "cactus"), "unknown_crop", ""},
      {"crop not an id", plant_at(5, 7, "Carrot"), "bad_payload", "crop is not a valid id"},
      {"cell not tilled", plant_at(9, 9, "carrot"), "not_tilled", ""},
      {"cell taken", plant_at(6, 7, "carrot"), "plot_busy", ""},
      {"out of season", plant_at(7, 7, "kale"), "out_of_season", ""},
      {"no seed, perennial", plant_at(7, 7, "berry"), "not_enough_items", "berry_seed"},
      {"greenhouse not built", plot(10000, "carrot"), "locked", ""},
  };
  // The cases share one world. That works because they are all refused, so no case uses up a seed
  // or fills a plot that a later one relies on.
  for (const auto& c : cases) {
    Json r = h.act("u1", "plant", c.payload);
    EXPECT_EQ(r["error"], c.code) << c.name;
    if (!c.detail.empty()) {
      EXPECT_EQ(r["detail"], c.detail) << c.name;
    }
  }
}

TEST_F(GardenActions, AnAnnualMayBePlantedFromItsOwnHarvest) {
  w()["inventory"].erase("carrot_seed");
  w()["inventory"]["carrot"] = 1;
  EXPECT_EQ(ok("u1", "plant", plant_at(5, 7, "carrot"))["used"], "carrot");
  // Using the last carrot removes the inventory key instead of leaving a 0 behind.
  EXPECT_FALSE(w()["inventory"].contains("carrot"));
}

TEST_F(GardenActions, GreenhousePlotsIgnoreTheSeasonButNeedAWorkingGreenhouse) {
  w()["features"]["greenhouse"] = true;
  w()["inventory"]["kale_seed"] = 1;
  // The upkeep value is the time until which the building is paid. One second in the past stops
  // the greenhouse; an hour ahead makes it work again.
  w()["upkeep"] = Json{{"greenhouse", h.now - 1}};  // stopped
  EXPECT_EQ(err("u1", "plant", plot(10000, "kale")), "needs_upkeep");
  w()["upkeep"]["greenhouse"] = h.now + 3600;
  // The greenhouse plots run from 10000 to 10009, so 10010 is just past the end and 10009, used
  // below, is the last valid one.
  Json r = h.act("u1", "plant", plot(10010, "kale"));
  EXPECT_EQ(r["error"], "bad_payload");
  EXPECT_EQ(r["detail"], "plot");
  // There is no sapling in the bag, so this answer also shows that the tree check comes before the
  // seed check.
  EXPECT_EQ(err("u1", "plant", plot(10002, "apple")), "trees_outside");
  // Kale is a winter crop and is refused as out_of_season on a field plot in PlantRefusals; here
  // it is accepted.
  EXPECT_EQ(ok("u1", "plant", plot(10009, "kale"))["plot"], 10009);
  EXPECT_EQ(err("u1", "plant", plot(10009, "carrot")), "plot_busy");
  w()["damage"] = Json{{"greenhouse", {{"at", h.now}}}};
  // The payload names no crop, yet the answer is needs_repair: damage is checked before the crop
  // is looked at. The upkeep is still paid, so damage alone stops the planting.
  r = h.act("u1", "plant", Json{{"plot", 10001}});
  EXPECT_EQ(r["error"], "needs_repair");
  EXPECT_EQ(r["detail"], "greenhouse");
}

TEST_F(GardenActions, FruitTreesGoOnOpenGrassUpToTheCap) {
  // Five saplings for three successful plantings leave two over, so the later refusals cannot come
  // from a lack of saplings.
  w()["inventory"]["apple_sapling"] = 5;
  EXPECT_EQ(err("u1", "plant", plant_at(5, 7, "apple")), "space_taken");  // tilled soil
  ok("u1", "plant", plant_at(10, 10, "apple"));
  EXPECT_EQ(err("u1", "plant", plant_at(10, 10, "apple")), "space_taken");
  ok("u1", "plant", plant_at(12, 10, "apple"));
  ok("u1", "plant", plant_at(14, 10, "apple"));
  // Three trees stand at x = 10, 12 and 14, which is the cap, so the fourth is refused on
  // otherwise open grass.
  EXPECT_EQ(err("u1", "plant", plant_at(16, 10, "apple")), "trees_full");
  w()["features"]["orchard"] = true;
  // With the orchard feature on, the same attempt is still refused, but under a different code.
  EXPECT_EQ(err("u1", "plant", plant_at(16, 10, "apple")), "orchard_full");
}

TEST_F(GardenActions, PartialHarvestKeepsTheRestAndPerennialsStartOver) {
  w()["inventory"]["berry_seed"] = 1;
  w()["inventory"]["berry"] = 1;  // the bag takes two of a kind: room for one more
  w()["members"][0]["water"] = 6;
  const double t0 = h.now;
  ok("u1", "plant", plant_at(5, 7, "berry"));
  ok("u1", "water", cell(5, 7));
  // A berry takes 600 s and one watering, so the single watering above lasts until it is ripe.
  h.now = t0 + 600;
  const int64_t xp = w()["cozy_xp"];
  Json r = ok("u1", "harvest", cell(5, 7));
  // The plant yields 3 and the bag has room for 1, so 1 is taken and left_qty keeps 2. A further
  // try with no room is refused as bag_full rather than succeeding with 0.
  EXPECT_EQ(r["qty"], 1);
  EXPECT_EQ(r["left"], 2);
  EXPECT_EQ(crop_on(705)["left_qty"], 2);
  const int64_t xp_first = w()["cozy_xp"];
  EXPECT_GT(xp_first, xp);
  EXPECT_EQ(err("u1", "harvest", cell(5, 7)), "bag_full");

  // The rest waits on the plant: ready again, and no reward for the second take.
  Json state = h.call("u1", "get_world_state")["state"];
  EXPECT_EQ(state["farm"]["crops"][0]["status"], "ready");
  w()["inventory"].erase("berry");
  h.now = t0 + 700;
  r = ok("u1", "harvest", cell(5, 7));
  EXPECT_EQ(r["qty"], 2);
  EXPECT_EQ(r["left"], 0);
  // The reward belongs to the first take, so neither the xp nor the number of memories moves when
  // the remaining 2 are picked.
  EXPECT_EQ(w()["cozy_xp"], xp_first);
  EXPECT_EQ(w()["memories"].size(), 1u);
  Json& c = crop_on(705);
  ASSERT_TRUE(c.is_object());
  EXPECT_FALSE(c.contains("left_qty"));
  // Growth restarts from the moment the plant is emptied (t0 + 700), not from when it first became
  // ripe.
  EXPECT_EQ(c["planted_at"], h.now);
  EXPECT_EQ(c["water_count"], 0);
  EXPECT_TRUE(c["last_watered_at"].is_null());
  // Both takes count towards the total: 1 + 2 = 3.
  EXPECT_EQ(w()["stats"]["harvest_total"], 3);
}

TEST_F(GardenActions, AHarvestSoonAfterThePartnersIsCoop) {
  // The trees are written directly because the plant action refuses trees on tilled soil. Apples
  // need no water, and planting time 0 makes them long ripe.
  w()["crops"] = Json::parse(R"([
    {"id": "c_a", "plot": 705, "crop": "apple", "planted_at": 0, "water_count": 0, "wilted": 0},
    {"id": "c_b", "plot": 706, "crop": "apple", "planted_at": 0, "water_count": 0, "wilted": 0},
    {"id": "c_c", "plot": 707, "crop": "apple", "planted_at": 0, "water_count": 0, "wilted": 0}])");
  w()["features"]["second_floor"] = true;  // the attic takes what the bag cannot
  const double t0 = h.now;
  EXPECT_TRUE(ok("u2", "harvest", plot(705))["coop"].is_null());
  // Exactly 120 s after u2's harvest, the last moment that still counts as coop.
  h.now = t0 + 120;
  Json coop = ok("u1", "harvest", plot(706))["coop"];
  EXPECT_EQ(coop["kind"], "harvest");
  EXPECT_EQ(coop["coop"], true);
  h.now = t0 + 241;
  // u1's harvest is now 121 s old, and u2's own never counts.
  EXPECT_TRUE(ok("u2", "harvest", plot(707))["coop"].is_null());
}

TEST_F(GardenActions, DeadCropsAreClearedNotWatered) {
  // The limit is changed in the harness's game data before planting. A crop that is never watered
  // is thirsty from the start, so it is dead at t0 + 601.
  h.data.balance["crops"] = Json{{"die_after_seconds", 600}};
  w()["members"][0]["water"] = 6;
  const double t0 = h.now;
  ok("u1", "plant", plant_at(5, 7, "carrot"));
  EXPECT_EQ(err("u1", "clear_plot", cell(5, 7)), "not_dead");
  h.now = t0 + 601;
  EXPECT_EQ(err("u1", "water", cell(5, 7)), "crop_dead");
  EXPECT_EQ(err("u1", "harvest", cell(5, 7)), "crop_dead");
  // Watering a dead crop is refused before any water is taken from the can.
  EXPECT_EQ(w()["members"][0]["water"], 6);
  EXPECT_EQ(ok("u1", "clear_plot", cell(5, 7))["plot"], 705);
  EXPECT_TRUE(crop_on(705).is_null());
  EXPECT_EQ(err("u1", "clear_plot", cell(5, 7)), "no_crop");
  // A crop whose definition is gone can be cleared too.
  w()["crops"].push_back(Json::parse(R"({"id": "c_old", "plot": 706, "crop": "turnip", "planted_at": 0})"));
  // Without a definition the crop is neither thirsty nor ripe, so clear_plot is the one of these
  // three actions that can free the plot.
  EXPECT_EQ(err("u1", "water", cell(6, 7)), "not_thirsty");
  EXPECT_EQ(err("u1", "harvest", cell(6, 7)), "not_ready");
  EXPECT_EQ(ok("u1", "clear_plot", cell(6, 7))["plot"], 706);
}

TEST_F(GardenActions, WateringAfterTheWiltTimeRecordsTheWilt) {
  h.data.balance["crops"] = Json{{"wilt_after_seconds", 100}};
  w()["members"][0]["water"] = 6;
  const double t0 = h.now;
  ok("u1", "plant", plant_at(5, 7, "carrot"));
  ok("u1", "water", cell(5, 7));
  h.now = t0 + 300 + 150;  // thirsty since 300 s, wilted at 400 s
  // The wilt is written to the crop when it is watered, and the result reports it. The late
  // watering still counts, taking water_count to 2.
  EXPECT_EQ(ok("u1", "water", cell(5, 7))["wilted"], 1);
  EXPECT_EQ(crop_on(705)["wilted"], 1);
  EXPECT_EQ(crop_on(705)["water_count"], 2);
}

TEST_F(GardenActions, NeedsTheCan) {
  w()["inventory"].erase("watering_can");
  ok("u1", "plant", plant_at(5, 7, "carrot"));
  EXPECT_EQ(err("u1", "water", cell(5, 7)), "need_watering_can");
  EXPECT_EQ(err("u1", "fetch_water"), "need_watering_can");
  // No crop stands on (9, 9), but the missing can is reported first. Once the can is back, the
  // same call answers no_crop, even though the can is empty.
  EXPECT_EQ(err("u1", "water", cell(9, 9)), "need_watering_can");
  w()["inventory"]["watering_can"] = 1;
  EXPECT_EQ(err("u1", "water", cell(9, 9)), "no_crop");
}

TEST_F(GardenActions, SellPaysThePriceAndCountsIt) {
  w()["inventory"]["carrot"] = 2;
  w()["inventory"]["pebble"] = 1;
  Json r = h.act("u1", "sell", Json{{"item", "carrot"}});
  EXPECT_EQ(r["error"], "bad_payload");
  EXPECT_EQ(r["detail"], "qty is required");
  EXPECT_EQ(sell("truffle", 1)["error"], "unknown_item");
  // The pebble is a known item with a sell price of 0, which makes it unsellable rather than sold
  // for nothing.
  EXPECT_EQ(sell("pebble", 1)["error"], "cannot_sell");
  // Asking for 3 with 2 in the bag is refused outright; the 2 are not sold, so the next sale can
  // still use them.
  r = sell("carrot", 3);
  EXPECT_EQ(r["error"], "not_enough_items");
  EXPECT_EQ(r["detail"], "carrot");
  const int64_t coins = w()["coins"];
  r = sell("carrot", 2);
  ASSERT_TRUE(r["ok"].get<bool>()) << r.dump();
  // A carrot sells for 6, so 2 bring 12 coins. sold_total counts the items, not the sales.
  EXPECT_EQ(r["result"], Json::parse(R"({"item": "carrot", "qty": 2, "coins": 12})"));
  EXPECT_EQ(w()["coins"], coins + 12);
  EXPECT_EQ(w()["stats"]["sold_total"], 2);
  EXPECT_FALSE(w()["inventory"].contains("carrot"));
  // At night the shops are shut before anything is looked at.
  w()["inventory"]["carrot"] = 1;
  // Moves the clock from shop hours into the night. A carrot is back in the bag, so the hour is
  // the reason for the refusal.
  h.now += 1200;
  EXPECT_EQ(sell("carrot", 1)["error"], "shops_closed");
}

}  // namespace
}  // namespace tw::testing
