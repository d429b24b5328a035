// Tilling, untilling and clearing obstacles on the farm garden.
#include <gtest/gtest.h>

#include "farm_docs.hpp"
#include "server/garden_cells.hpp"

namespace tw::testing {
namespace {

// Drives the garden actions through the server and checks three things: the answer, the stored
// farm and the refusal code. The fixture gives the player a hoe, and the tests then write
// obstacles, crops or a plot count straight into the world before they act. Those writes pass no
// server check, so a test can also set up odd states, such as an obstacle whose type is not
// defined. The last test calls the garden helpers directly instead of going through an action.
class GardenCells : public FarmTest {
 protected:
  // The base set-up runs before the hoe is written. Without the hoe, till answers need_hoe once
  // the plot limit allows another cell.
  void SetUp() override {
    FarmTest::SetUp();
    w()["inventory"]["hoe"] = 1;
  }
  void add_obstacle(const std::string& id, const std::string& type, int64_t x, int64_t y) {
    Json b = Json::object();
    b["id"] = id;
    b["type"] = type;
    b["x"] = x;
    b["y"] = y;
    farm()["obstacles"].push_back(b);
  }
  // Hands back the whole answer, so one helper serves both refusals, read through "error", and
  // successes, read through "ok", "result" and "patch".
  Json clear(const std::string& id) {
    Json p = Json::object();
    p["obstacle"] = id;
    return h.act("u1", "clear_obstacle", p);
  }
};

TEST_F(GardenCells, TillAnswersTheCellAndStoresIt) {
  Json r = ok("u1", "till", cell(5, 7));
  // A plot number is y * 100 + x, so cell (5, 7) is 7 * 100 + 5 = 705.
  EXPECT_EQ(r, Json::parse(R"({"plot": 705, "x": 5, "y": 7})"));
  EXPECT_EQ(farm()["tilled"], Json::parse("[705]"));
  Json p = Json::object();
  // The payload may name the cell by its plot alone; 806 is x 6, y 8.
  p["plot"] = 806;
  EXPECT_EQ(ok("u1", "till", p)["plot"], 806);
}

TEST_F(GardenCells, TillRefusals) {
  add_obstacle("b_rock", "rock", 9, 9);
  ok("u1", "till", cell(5, 7));
  struct Case {
    const char* name;
    Json payload;
    std::string code;
  } cases[] = {
      {"already tilled", cell(5, 7), "already_tilled"},
      {"greenhouse plot lies off the farm", Json::parse(R"({"plot": 10000})"), "cannot_place_here"},
      {"outside the placement rectangle", cell(19, 7), "cannot_place_here"},
      {"hedge row", cell(5, 0), "cannot_place_here"},
      {"under an obstacle", cell(9, 9), "space_taken"},
      {"missing y", Json::parse(R"({"x": 3})"), "bad_payload"},
  };
  for (const auto& c : cases) EXPECT_EQ(err("u1", "till", c.payload), c.code) << c.name;
  // The cases ran one after another on the same world, so a single entry, the 705 tilled at the
  // start, shows that no refusal stored a cell.
  EXPECT_EQ(farm()["tilled"].size(), 1u);
}

TEST_F(GardenCells, PlotLimitComesBeforeTheHoeButAfterAlreadyTilled) {
  // The first till uses up a limit of 1, and the hoe is then taken away, so several refusals apply
  // at once. Cell (6, 7) answers plot_limit while the count is 1 and need_hoe once it is 2.
  farm()["plot_count"] = 1;
  ok("u1", "till", cell(5, 7));
  w()["inventory"].erase("hoe");
  EXPECT_EQ(err("u1", "till", cell(5, 7)), "already_tilled");
  EXPECT_EQ(err("u1", "till", cell(6, 7)), "plot_limit");
  farm()["plot_count"] = 2;
  EXPECT_EQ(err("u1", "till", cell(6, 7)), "need_hoe");
}

TEST_F(GardenCells, UntillNeedsATilledEmptyCell) {
  EXPECT_EQ(err("u1", "untill", cell(5, 7)), "not_tilled");
  ok("u1", "till", cell(5, 7));
  ok("u1", "till", cell(6, 7));
  w()["crops"].push_back(Json::parse(R"({"id": "c_1", "plot": 705, "crop": "carrot", "planted_at": 0})"));
  EXPECT_EQ(err("u1", "untill", cell(5, 7)), "plot_busy");
  // The crop has to be uprooted before untill can succeed. 706, from the second till, is what
  // stays.
  EXPECT_EQ(ok("u1", "uproot", cell(5, 7)), Json::parse(R"({"plot": 705, "crop": "carrot"})"));
  EXPECT_EQ(ok("u1", "untill", cell(5, 7))["plot"], 705);
  EXPECT_EQ(farm()["tilled"], Json::parse("[706]"));
}

TEST_F(GardenCells, ClearingARockNeedsItsToolAndPays) {
  add_obstacle("b_rock", "rock", 9, 9);
  // An obstacle that exists but has an undefined type gets the same answer as a missing id.
  add_obstacle("b_odd", "no_such_type", 3, 3);
  EXPECT_EQ(clear("b_missing")["error"], "no_obstacle");
  EXPECT_EQ(clear("b_odd")["error"], "no_obstacle");
  EXPECT_EQ(clear("b_rock")["error"], "need_pickaxe");

  w()["inventory"]["pickaxe"] = 1;
  // Read after the refusals, so the check below measures this one payment.
  const int64_t coins = w()["coins"];
  Json r = clear("b_rock");
  ASSERT_TRUE(r["ok"].get<bool>()) << r.dump();
  EXPECT_EQ(r["result"], Json::parse(R"({"obstacle": "b_rock", "type": "rock", "gives": {"stone": 2},
      "coins": 3, "xp": 2, "becomes": null, "plot_bonus": 0})"));
  EXPECT_EQ(w()["coins"], coins + 3);  // as they are, never multiplied
  EXPECT_EQ(w()["inventory"]["stone"], 2);
  // The rock is gone, while b_odd stays because its clear was refused.
  EXPECT_EQ(farm()["obstacles"].size(), 1u);
  EXPECT_EQ(event_kinds().back(), "clear_obstacle");
  EXPECT_TRUE(w()["memories"].empty());  // only trees are remembered
}

TEST_F(GardenCells, AFelledTreeLeavesAStumpAndAMemoryOnce) {
  w()["inventory"]["axe"] = 1;
  add_obstacle("b_t1", "tree_oak", 9, 9);
  add_obstacle("b_t2", "tree_oak", 12, 9);
  Json r = clear("b_t1");
  ASSERT_TRUE(r["ok"].get<bool>()) << r.dump();
  const Json stump = r["result"]["becomes"];
  EXPECT_EQ(stump["type"], "stump");
  EXPECT_EQ(stump["x"], 9);
  EXPECT_EQ(stump["y"], 9);
  // Searching backwards from position 0 can match at the very front alone, so this is a prefix
  // test.
  EXPECT_EQ(stump["id"].get<std::string>().rfind("b_", 0), 0u);
  bool in_farm = false;
  for (const Json& o : r["patch"]["farm"]["obstacles"]) in_farm = in_farm || o == stump;
  EXPECT_TRUE(in_farm);
  ASSERT_EQ(w()["memories"].size(), 1u);
  EXPECT_EQ(w()["memories"][0]["event_type"], "first_tree");
  EXPECT_EQ(w()["memories"][0]["title"], "Timber!");
  // The second oak falls as well, but first_tree is already in the book.
  EXPECT_TRUE(clear("b_t2")["ok"].get<bool>());
  EXPECT_EQ(w()["memories"].size(), 1u);
}

TEST_F(GardenCells, AnUndefinedFollowUpTypeIsNotLeftBehind) {
  // It could never be cleared again and would block its cell for good.
  h.data.obstacles.set("log", ObstacleTypeEntry{"log", Json::parse(R"({"becomes": "ghost_type"})")});
  add_obstacle("b_l", "log", 9, 9);
  Json r = clear("b_l");
  ASSERT_TRUE(r["ok"].get<bool>()) << r.dump();
  EXPECT_TRUE(r["result"]["becomes"].is_null());
  EXPECT_TRUE(farm()["obstacles"].empty());
}

TEST_F(GardenCells, PlotBonusStopsAtTheMaximum) {
  // Pairs of the plot count before and after a stump worth 4 plots. The maximum here is 48: 46 + 4
  // is cut to 48, 40 + 4 gives 44, and 50, already above it, is kept and not lowered.
  for (auto [count, expect] : {std::pair<int, int>{46, 48}, {40, 44}, {50, 50}}) {
    farm()["plot_count"] = count;
    add_obstacle("b_s", "stump", 9, 9);
    Json r = clear("b_s");
    ASSERT_TRUE(r["ok"].get<bool>()) << r.dump();
    // The answer names the full bonus even when fewer plots were added, as with the 2 gained from
    // 46.
    EXPECT_EQ(r["result"]["plot_bonus"], 4);
    EXPECT_EQ(farm()["plot_count"], expect) << "from " << count;
  }
}

TEST_F(GardenCells, AFullBagPartWayLeavesTheObstacle) {
  // Bag limits: two of a kind; wood is exempt, carrots are not.
  h.data.obstacles.set("crate", ObstacleTypeEntry{"crate", Json::parse(R"({"gives": {"wood": 1, "carrot": 5}})")});
  add_obstacle("b_c", "crate", 9, 9);
  // One wood alone would be accepted, but five carrots are not, so the whole clear has to fail.
  Json r = clear("b_c");
  EXPECT_EQ(r["error"], "bag_full");
  EXPECT_EQ(farm()["obstacles"].size(), 1u);
  EXPECT_FALSE(w()["inventory"].contains("wood"));
}

TEST_F(GardenCells, GardenStateReadsTheWorld) {
  farm()["tilled"] = Json::parse("[705]");
  add_obstacle("b_r", "rock", 2, 2);
  // Plot 10003 lies beyond the farm's own cells, yet its crop must appear in crop_cells.
  w()["crops"].push_back(Json::parse(R"({"id": "c_1", "plot": 10003, "crop": "carrot"})"));
  w()["rooms"]["farm"]["spots"].push_back(Json::parse(R"({"id": "s_1", "type": "acorn", "x": 6, "y": 6})"));
  // The helpers are called outside an action, so the request is opened by hand.
  h.s().begin_request();
  GardenState g = garden_of(h.s(), w());
  EXPECT_EQ(g.tilled, std::vector<int64_t>{705});
  EXPECT_EQ(g.crop_cells, std::vector<int64_t>{10003});
  EXPECT_EQ(g.obstacles.size(), 1u);
  // The acorn at (6, 6) blocks tilling just as an obstacle does. An empty string means the
  // rectangle is free.
  EXPECT_EQ(garden_err(h.s(), w(), Rect{6, 6, 1, 1}, "till"), "space_taken");
  EXPECT_EQ(garden_err(h.s(), w(), Rect{2, 2, 2, 1}, "spot"), "space_taken");
  EXPECT_EQ(garden_err(h.s(), w(), Rect{8, 8, 1, 1}, "tree"), "");
}

}  // namespace
}  // namespace tw::testing
