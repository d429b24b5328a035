/*
 * Checks how GameData and its record types turn JSON into usable data: single records built in
 * memory, a fixture folder, broken files, in-memory documents, textures and finally the packaged
 * data. The GameDataFixture tests share one GameData that is loaded once, plus the log lines saved
 * from that load, so they may only read from it. Tests that need another load or a texture source
 * build their own GameData. Log checks work by swapping the log sink for as long as a LogCapture
 * lives, and they compare whole messages, so rewording a message in the loader means changing it
 * here too.
 */
#include "core/game_data.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/log.hpp"

namespace tw {
namespace {

// The build has to define TANSY_SOURCE_DIR as a string. A subfolder of this path is handed to
// load_all as its root, while logged paths stay relative to that root, as in
// "data/areas/lake.json".
const std::string kFixtures = std::string(TANSY_SOURCE_DIR) + "/tests/core/fixtures/gamedata";

// Collects log lines for as long as it lives and then puts the former sink back. The installed
// lambda holds this object's address, so an instance must stay where it was built and must not be
// copied. Nested captures have to end in reverse order, or the wrong sink would be restored.
struct LogCapture {
  std::vector<std::pair<log::Level, std::string>> lines;
  // The sink that was active before this capture; the destructor hands it back.
  log::Sink old;
  LogCapture() {
    old = log::set_sink([this](log::Level lv, const std::string& m) { lines.emplace_back(lv, m); });
  }
  ~LogCapture() { log::set_sink(std::move(old)); }
  // Matches the level and the complete text; part of a message is not enough.
  bool has(log::Level lv, const std::string& m) const {
    for (const auto& l : lines)
      if (l.first == lv && l.second == m) return true;
    return false;
  }
  int count(log::Level lv) const {
    int n = 0;
    // The comparison yields 0 or 1, so adding it counts the matches.
    for (const auto& l : lines) n += l.first == lv;
    return n;
  }
  // Ignores the level, so a message repeated at another level would be counted too.
  int count_text(const std::string& m) const {
    int n = 0;
    for (const auto& l : lines) n += l.second == m;
    return n;
  }
};

// Loads the "basic" fixture once for the whole suite. GoogleTest creates a new fixture object for
// each test, which is why the shared state is static.
class GameDataFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    LogCapture cap;
    data = new GameData();
    data->load_all(kFixtures + "/basic");
    // Copied out because cap and its lines end with this function. Anything logged later by a test
    // is therefore not in logs.
    logs = cap.lines;
  }
  static void TearDownTestSuite() {
    delete data;
    data = nullptr;
  }
  // Searches the lines saved during the suite's load; a test that wants its own output needs its
  // own LogCapture.
  static bool logged(log::Level lv, const std::string& m) {
    for (const auto& l : logs)
      if (l.first == lv && l.second == m) return true;
    return false;
  }
  // A pointer, so that construction waits for SetUpTestSuite instead of happening during static
  // initialization.
  static GameData* data;
  static std::vector<std::pair<log::Level, std::string>> logs;
};
GameData* GameDataFixture::data = nullptr;
std::vector<std::pair<log::Level, std::string>> GameDataFixture::logs;

// ---- definitions ----

TEST(GameDataDefinitions, DefaultsWhenKeysAbsent) {
  const Json empty = Json::object();
  ItemDefinition it = ItemDefinition::from_dict("fresh_egg", empty);
  EXPECT_EQ(it.name, "fresh_egg");
  EXPECT_EQ(it.category, "");
  EXPECT_EQ(it.sell_price, 0);
  EXPECT_EQ(it.stack_max, 999);
  EXPECT_FALSE(it.edible);

  CropDefinition c = CropDefinition::from_dict("carrot", empty);
  EXPECT_EQ(c.name, "carrot");
  // With no plural given, one is formed by adding an s: "carrot" gives "carrots".
  EXPECT_EQ(c.plural, "carrots");
  EXPECT_TRUE(c.seasons.empty());
  EXPECT_FALSE(c.perennial);
  EXPECT_FALSE(c.orchard);
  // missing_required looks at the JSON and not at the finished record, so defaults filled in by
  // from_dict do not hide a gap.
  EXPECT_EQ(CropDefinition::missing_required(empty).size(), 7u);

  AnimalDefinition a = AnimalDefinition::from_dict("cow", empty);
  EXPECT_EQ(a.production_seconds, 3600);
  EXPECT_EQ(a.max_count, 1);
  // The extra parentheses are needed: the preprocessor does not treat braces as grouping and would
  // split the macro arguments at the comma.
  EXPECT_EQ(a.frame_size, (Vec2i{16, 16}));
  EXPECT_EQ(a.kind, "livestock");
  EXPECT_EQ(a.habitat, "pen");
  EXPECT_FALSE(a.needs_water);
  EXPECT_FALSE(a.guard);

  RecipeDefinition r = RecipeDefinition::from_dict("pie", empty);
  EXPECT_EQ(r.output_quantity, 1);
  EXPECT_EQ(r.cook_seconds, 60);
  EXPECT_EQ(r.station, "stove");
  EXPECT_TRUE(r.ingredients.empty());
  EXPECT_EQ(RecipeDefinition::missing_required(empty), std::vector<std::string>{"output_item"});

  FurnitureDefinition f = FurnitureDefinition::from_dict("chair", empty);
  EXPECT_EQ(f.w, 1);
  EXPECT_EQ(f.h, 1);
  EXPECT_EQ(f.layer, "object");
  EXPECT_EQ(f.placeable, std::vector<std::string>{"indoor"});
  EXPECT_EQ(f.station, "");

  // The shop id comes from the caller, since the offer itself does not name its shop here.
  ShopItemDefinition o = ShopItemDefinition::from_dict(empty, "hazel");
  EXPECT_EQ(o.shop_id, "hazel");
  EXPECT_EQ(o.currency, "coins");
  EXPECT_EQ(o.price, 0);

  // There is no id argument here: a quest's id is read from the record itself, and the name then
  // falls back to it.
  QuestDefinition q = QuestDefinition::from_dict(Json{{"id", "q1"}});
  EXPECT_EQ(q.kind, "daily");
  EXPECT_EQ(q.name, "q1");
  EXPECT_EQ(q.count, 1);
  EXPECT_TRUE(q.reward.is_object() && q.reward.empty());

  ProjectDefinition p = ProjectDefinition::from_dict("p", empty);
  EXPECT_EQ(p.order, 99);
  EXPECT_TRUE(p.available);
  EXPECT_EQ(p.reward_feature(), "");

  SeasonDefinition s = SeasonDefinition::from_dict("autumn", empty);
  EXPECT_EQ(s.name, "autumn");
  EXPECT_EQ(s.tint, (ColorRGB{1, 1, 1}));
  EXPECT_TRUE(s.weather_weights.empty());

  WeatherDefinition w = WeatherDefinition::from_dict("fog", empty);
  EXPECT_EQ(w.icon, "sun");
  EXPECT_TRUE(w.available);
  EXPECT_FALSE(w.waters_crops);

  AreaDefinition ar = AreaDefinition::from_dict(Json{{"id", "den"}, {"width", 3}, {"height", 2}});
  EXPECT_EQ(ar.name, "den");
  EXPECT_EQ(ar.kind, "indoor");
  EXPECT_TRUE(ar.available);
  // Size is put together from the separate "width" and "height" keys.
  EXPECT_EQ(ar.size, (Vec2i{3, 2}));
  // raw keeps the source object, so required keys can still be checked after the record is built.
  EXPECT_TRUE(AreaDefinition::missing_required(ar.raw).empty());
}

TEST(GameDataDefinitions, WrongTypesAndNullsFallBackAndNumbersTruncate) {
  const Json d = Json::parse(R"({"name": null, "sell_price": "ten", "stack_max": null, "energy": 12.9,
                                  "food": -3.7, "edible": "yes", "category": 3})");
  ItemDefinition it = ItemDefinition::from_dict("odd", d);
  EXPECT_EQ(it.name, "odd");
  // Text is not converted to a number: "ten" gives the default 0. A null counts like an absent
  // key, so stack_max is 999 again.
  EXPECT_EQ(it.sell_price, 0);
  EXPECT_EQ(it.stack_max, 999);
  EXPECT_EQ(it.energy, 12);
  // Fractions are cut toward zero: 12.9 gives 12 and -3.7 gives -3, where rounding down would give
  // -4.
  EXPECT_EQ(it.food, -3);
  EXPECT_FALSE(it.edible);
  EXPECT_EQ(it.category, "");

  // A record that is not even an object still builds, all defaults.
  FurnitureDefinition f = FurnitureDefinition::from_dict("x", Json(42));
  EXPECT_EQ(f.footprint(0), (Vec2i{1, 1}));
  // The second argument is the id to use when the document has none of its own.
  AreaDefinition a = AreaDefinition::from_dict(Json::array(), "fallback");
  EXPECT_EQ(a.id, "fallback");
  // The array that went in is not kept; raw comes out as an object, so keys can be looked up in
  // it.
  EXPECT_TRUE(a.raw.is_object());
}

// The cases run from strongest to weakest source: "name" beats "text", and "text" beats "id". The
// last case shows that a null is passed over and does not end the search.
TEST(GameDataDefinitions, QuestNameFallsBackToTextThenId) {
  struct Case {
    const char* json;
    const char* name;
  } cases[] = {
      {R"({"id": "q", "name": "Named", "text": "T"})", "Named"},
      {R"({"id": "q", "text": "Water plants"})", "Water plants"},
      {R"({"id": "q"})", "q"},
      {R"({"id": "q", "name": null, "text": null})", "q"},
  };
  // Streaming the JSON text tells which case failed, as the loop shares one line number.
  for (const auto& c : cases) EXPECT_EQ(QuestDefinition::from_dict(Json::parse(c.json)).name, c.name) << c.json;
}

// Width and height swap when the turn count is odd: a 3 by 2 sofa is 2 by 3 at 1, 3 and 5. The -1
// case matters because -1 % 2 is -1 in C++, so a check for a remainder of exactly 1 would miss it.
TEST(GameDataDefinitions, FootprintSwapsOnOddQuarterTurns) {
  FurnitureDefinition f = FurnitureDefinition::from_dict("sofa", Json{{"w", 3}, {"h", 2}});
  struct Case {
    int64_t rot;
    Vec2i size;
  } cases[] = {{0, {3, 2}}, {1, {2, 3}}, {2, {3, 2}}, {3, {2, 3}}, {4, {3, 2}}, {5, {2, 3}}, {-1, {2, 3}}};
  for (const auto& c : cases) EXPECT_EQ(f.footprint(c.rot), c.size) << "rot " << c.rot;
}

TEST(GameDataDefinitions, AreaPlacementRectAndSpawns) {
  AreaDefinition none = AreaDefinition::from_dict(Json{{"id", "a"}});
  EXPECT_EQ(none.placement_rect(), (Rect2i{0, 0, 0, 0}));
  EXPECT_TRUE(none.exits().is_array() && none.exits().empty());
  // With no spawns at all, tile (1, 1) is the last resort.
  EXPECT_EQ(none.spawn("from_town"), (Vec2i{1, 1}));

  // The last two numbers are the far corner, and it is included. From 0 to -1 gives -1 - 0 + 1 =
  // 0, so this is how a file spells an empty rectangle.
  AreaDefinition nothing = AreaDefinition::from_dict(Json::parse(R"({"id": "b", "placement_rect": [0, 0, -1, -1]})"));
  EXPECT_EQ(nothing.placement_rect().w, 0);
  EXPECT_EQ(nothing.placement_rect().h, 0);

  AreaDefinition a = AreaDefinition::from_dict(Json::parse(
      R"({"id": "c", "placement_rect": [2, 3, 5, 3],
          "spawns": {"default": [4, 5], "from_town": [7.9, 8], "broken": [1]}})"));
  // Corners (2, 3) and (5, 3) become a width of 5 - 2 + 1 = 4 and a height of 3 - 3 + 1 = 1.
  EXPECT_EQ(a.placement_rect(), (Rect2i{2, 3, 4, 1}));
  // Coordinates are truncated like other whole numbers, so 7.9 becomes 7.
  EXPECT_EQ(a.spawn("from_town"), (Vec2i{7, 8}));
  EXPECT_EQ(a.spawn("from_lake"), (Vec2i{4, 5}));
  // A spawn with fewer than two numbers is treated like an unknown name and gives way to
  // "default".
  EXPECT_EQ(a.spawn("broken"), (Vec2i{4, 5}));
  EXPECT_EQ(a.spawn(), (Vec2i{4, 5}));
}

// ---- loading from files ----

TEST_F(GameDataFixture, CatalogsKeepFileOrder) {
  ASSERT_TRUE(data->loaded);
  // "zucchini" before "apple" shows that keys are not sorted on the way in; a JSON type that
  // orders its keys would fail here.
  EXPECT_EQ(data->items.keys(), (std::vector<std::string>{"zucchini", "apple", "odd", "bread"}));
  EXPECT_EQ(data->furniture.keys(), (std::vector<std::string>{"sofa", "lamp", "stove"}));
  EXPECT_EQ(data->projects.keys(), (std::vector<std::string>{"p_coop", "p_coop2", "p_bakery"}));
  EXPECT_EQ(data->unlocks.keys(), (std::vector<std::string>{"attic", "plots_1"}));
  EXPECT_EQ(data->shops.keys(), (std::vector<std::string>{"hazel", "market"}));
  std::vector<std::string> fees;
  // Both cfg calls must return the same stored object, since iterators taken from two separate
  // copies could not be compared.
  for (auto it = data->cfg({"upkeep", "fees"}).begin(); it != data->cfg({"upkeep", "fees"}).end(); ++it)
    fees.push_back(it.key());
  EXPECT_EQ(fees, (std::vector<std::string>{"coop", "barn", "greenhouse"}));
  // Areas in the fixed load order, whatever the folder listing says.
  EXPECT_EQ(data->areas.keys(), (std::vector<std::string>{"bedroom", "farm", "town"}));
}

TEST_F(GameDataFixture, RecordsReadFromFiles) {
  const ItemDefinition* z = data->item("zucchini");
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(z->stack_max, 50);
  EXPECT_TRUE(z->edible);
  EXPECT_EQ(z->food, 8);
  EXPECT_EQ(data->item("broken"), nullptr);  // not an object: skipped

  const CropDefinition* t = data->crops.find("tomato");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->growth_seconds, 3600);
  EXPECT_EQ(t->seasons, (std::vector<std::string>{"spring", "summer"}));
  EXPECT_TRUE(t->perennial);
  // A record lacking required keys stays, and the gap is reported.
  ASSERT_NE(data->crops.find("lemon"), nullptr);
  EXPECT_EQ(data->crops.find("lemon")->seed_cost, 0);
  EXPECT_TRUE(logged(log::Level::Warning, "Missing required key \"seed_cost\" in data/crops/crops.json: crops.lemon"));
  EXPECT_TRUE(logged(log::Level::Warning, "Missing required key \"water_required\" in data/crops/crops.json: crops.lemon"));

  const AnimalDefinition* dog = data->animals.find("dog");
  ASSERT_NE(dog, nullptr);
  EXPECT_EQ(dog->product_item, "");
  EXPECT_EQ(dog->requires_unlock, "");
  EXPECT_EQ(dog->frame_size, (Vec2i{16, 16}));
  EXPECT_EQ(data->animals.find("chicken")->frame_size, (Vec2i{32, 24}));

  const RecipeDefinition* salad = data->recipes.find("salad");
  ASSERT_NE(salad, nullptr);
  EXPECT_EQ(salad->ingredients.keys(), (std::vector<std::string>{"tomato", "zucchini", "salt"}));
  EXPECT_EQ(*salad->ingredients.find("zucchini"), 1);
  // An ingredient stays listed even when its quantity reads as 0.
  EXPECT_EQ(*salad->ingredients.find("salt"), 0);

  const ProjectDefinition* coop = data->projects.find("p_coop");
  EXPECT_EQ(*coop->requirements.find("coins"), 100);
  EXPECT_EQ(jstr(coop->memory, "title"), "The coop");

  const SeasonDefinition* spring = data->seasons.find("spring");
  ASSERT_NE(spring, nullptr);
  EXPECT_EQ(spring->weather_weights,
            (std::vector<WeatherWeight>{{"sunny", 60}, {"rain", 30}, {"storm", 10}}));
  EXPECT_EQ(spring->tint, (ColorRGB{1.0, 0.9, 0.8}));
  EXPECT_EQ(data->seasons.find("winter")->tint, (ColorRGB{1, 1, 1}));
  EXPECT_TRUE(data->weather.find("rain")->waters_crops);

  const AreaDefinition* farm = data->area("farm");
  ASSERT_NE(farm, nullptr);
  EXPECT_EQ(farm->kind, "outdoor");
  // The empty row is kept, so the rows after it do not shift to a lower index.
  EXPECT_EQ(farm->layout, (std::vector<std::string>{"gg#g", "", "ggg"}));
  ASSERT_NE(farm->legend_for('#'), nullptr);
  EXPECT_TRUE(farm->legend_for('#')->solid);
  EXPECT_EQ(farm->legend_for('g')->tile, "grass");
  // A character without a legend entry gives null, so callers have to check before using the
  // result.
  EXPECT_EQ(farm->legend_for('x'), nullptr);
  EXPECT_EQ(farm->placement_rect(), (Rect2i{1, 1, 3, 2}));
  EXPECT_EQ(farm->exits().size(), 1u);
  EXPECT_TRUE(jbool(farm->raw, "garden"));
  // An area file without "id" is stored under its file's id.
  ASSERT_NE(data->area("town"), nullptr);
  EXPECT_EQ(data->area("town")->id, "town");
  EXPECT_EQ(data->area("town")->spawn("from_farm"), (Vec2i{1, 1}));
}

TEST_F(GameDataFixture, CommentKeysDroppedOnlyAtTopLevel) {
  EXPECT_FALSE(data->balance.contains("_comment"));
  // Keys inside a section survive even with a leading underscore; the removal does not go down
  // into nested objects.
  EXPECT_TRUE(data->cfg({"energy", "_note"}).is_string());
  EXPECT_FALSE(data->appearance.raw.contains("_comment"));
  EXPECT_EQ(jstr(data->appearance.defaults(), "hair"), "short");
  EXPECT_EQ(data->appearance.layers().size(), 2u);
}

TEST_F(GameDataFixture, ShopsAndOfferIndex) {
  const ShopRecord* hazel = data->shops.find("hazel");
  ASSERT_NE(hazel, nullptr);
  EXPECT_EQ(hazel->keeper, "Hazel");
  ASSERT_EQ(hazel->offers.size(), 3u);  // the offer without an id is dropped
  EXPECT_EQ(hazel->offers[1].id, "o_dup");
  EXPECT_EQ(hazel->offers[1].item, "apple");
  EXPECT_EQ(hazel->offers[2].price, 40);
  EXPECT_EQ(hazel->offers[2].currency, "cozy_stars");
  const ShopRecord* market = data->shops.find("market");
  EXPECT_EQ(market->name, "market");
  EXPECT_EQ(market->keeper, "");
  ASSERT_EQ(market->offers.size(), 1u);
  // Both shops keep their duplicate; the index keeps the later one.
  const ShopItemDefinition* dup = data->offers.find("o_dup");
  ASSERT_NE(dup, nullptr);
  EXPECT_EQ(dup->shop_id, "market");
  EXPECT_EQ(dup->item, "bread");
  // "o_dup" holds the market's offer but keeps the place where hazel's offer first put it, between
  // "o_seed" and "o_chick". Replacing a value does not move its key to the end.
  EXPECT_EQ(data->offers.keys(), (std::vector<std::string>{"o_seed", "o_dup", "o_chick"}));
}

TEST_F(GameDataFixture, QuestsMergeWithLifeBookGoals) {
  const QuestDefinition* water = data->quest_def("q_water");
  ASSERT_NE(water, nullptr);
  EXPECT_EQ(water->kind, "weekly");  // the later duplicate replaces the earlier
  EXPECT_EQ(water->count, 9);
  EXPECT_EQ(data->quest_def("q_named")->name, "Named");
  EXPECT_EQ(data->quest_def("q_bare")->name, "q_bare");

  const QuestDefinition* plant = data->quest_def("g_plant");
  ASSERT_NE(plant, nullptr);
  EXPECT_EQ(plant->kind, "chapter");  // the goal's own kind is overwritten
  EXPECT_EQ(plant->chapter, "ch_home");
  EXPECT_EQ(plant->name, "Plant a seed");

  // This id is both a quest and a life book goal. The goal wins, so the kind is "chapter" and the
  // name is the goal's.
  const QuestDefinition* shared = data->quest_def("q_shared");
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->kind, "chapter");
  EXPECT_EQ(shared->name, "Shared goal");
  EXPECT_EQ(shared->count, 2);
  EXPECT_EQ(data->quest_def("g_harvest")->stat, "harvests");
  EXPECT_EQ(data->quest_def("g_harvest")->chapter, "ch_farm");

  // Quests come first and new goals follow. "q_water" and "q_shared" were both replaced, yet each
  // stays where it was first inserted.
  EXPECT_EQ(data->quests.keys(), (std::vector<std::string>{"q_water", "q_named", "q_bare", "q_shared", "g_plant",
                                                           "g_harvest"}));
  EXPECT_EQ(data->quest_def("nope"), nullptr);
}

TEST_F(GameDataFixture, ChaptersAndRawCatalogs) {
  ASSERT_EQ(data->chapters.size(), 2u);
  const ChapterEntry& home = data->chapter("ch_home");
  EXPECT_EQ(home.number(), 1);
  EXPECT_EQ(home.subtitle(), "");
  EXPECT_EQ(home.reward_coins(), 50);
  EXPECT_EQ(home.memory_title(), "Home");
  EXPECT_EQ(home.goals().size(), 2u);
  // The raw goal keeps its own kind; only the quest copy is forced to chapter.
  EXPECT_EQ(jstr(home.goals()[0], "kind"), "daily");
  const ChapterEntry& farm = data->chapter("ch_farm");
  EXPECT_EQ(farm.subtitle(), "Dig in");
  EXPECT_EQ(farm.memory_title(), "First harvest");
  EXPECT_EQ(farm.reward_cozy_stars(), 0);
  // chapter returns a reference, so an unknown id yields an empty entry. item, area and quest_def
  // return a null pointer instead.
  EXPECT_TRUE(data->chapter("ch_missing").empty());
  EXPECT_TRUE(data->chapter("ch_missing").raw.is_object());

  const UnlockEntry* plots = data->unlocks.find("plots_1");
  ASSERT_NE(plots, nullptr);
  EXPECT_EQ(plots->kind(), "plots");
  EXPECT_EQ(plots->plots(), 6);
  EXPECT_EQ(plots->requires_unlock(), "attic");
  EXPECT_FALSE(plots->available());
  EXPECT_EQ(plots->name(), "plots_1");
  EXPECT_TRUE(data->unlocks.find("attic")->available());
  EXPECT_EQ(data->unlocks.find("attic")->requires_unlock(), "");

  const SpotTypeEntry* crumbs = data->spots.find("crumbs");
  EXPECT_EQ(crumbs->kind(), "dirt");
  EXPECT_EQ(crumbs->sprite(), "crumbs");
  EXPECT_EQ(crumbs->strokes(), 3);
  EXPECT_EQ(crumbs->gesture(), "tap");
  const SpotTypeEntry* berries = data->spots.find("berries");
  EXPECT_TRUE(berries->is_forage());
  EXPECT_EQ(berries->tool(), "");
  EXPECT_EQ(berries->name(), "mess");
  EXPECT_EQ(jint(berries->gives(), "berry"), 2);

  const ObstacleTypeEntry* weed = data->obstacles.find("weed");
  EXPECT_EQ(weed->sprite(), "bush");
  EXPECT_EQ(weed->verb(), "Clear it");
  EXPECT_EQ(weed->becomes(), "");
  EXPECT_EQ(weed->w(), 1);
  EXPECT_EQ(weed->sprite_h(2), 2);
  EXPECT_EQ(data->obstacles.find("rock")->becomes(), "pebbles");

  EXPECT_EQ(jstr(jobj(data->furniture_art, "sofa"), "file"), "assets/furniture/sofa.png");
}

TEST_F(GameDataFixture, AreaFilesThatYieldNothingAreLeftOut) {
  EXPECT_EQ(data->area("kitchen"), nullptr);  // a list, not an object
  EXPECT_EQ(data->area("attic"), nullptr);    // {}
  EXPECT_EQ(data->area("lake"), nullptr);     // missing
  // The kitchen file parses but has the wrong kind of content, so the message carries no line and
  // column.
  EXPECT_TRUE(logged(log::Level::Error, "Invalid JSON: data/areas/kitchen.json"));
  EXPECT_TRUE(logged(log::Level::Warning, "Missing data file: data/areas/lake.json"));
  // An empty object is left out without either of these messages, as it is neither missing nor
  // invalid.
  EXPECT_FALSE(logged(log::Level::Warning, "Missing data file: data/areas/attic.json"));
  EXPECT_FALSE(logged(log::Level::Error, "Invalid JSON: data/areas/attic.json"));
}

TEST_F(GameDataFixture, CfgLookups) {
  const GameData& g = *data;
  // "energy.max" with default 100 across the ways the path can miss.
  EXPECT_EQ(g.cfg({"energy", "max"}, 100), 80);
  EXPECT_EQ(g.cfg({"hunger", "max"}, 100), 100);   // section is not a map
  EXPECT_EQ(g.cfg({"energy", "nope"}, 100), 100);  // key absent
  EXPECT_EQ(g.cfg({"stamina", "max"}, 100), 100);  // section absent
  EXPECT_TRUE(g.cfg({"nulls", "v"}).is_null());
  // With a Json default, a stored null is told apart from an absent key: null is returned as it
  // is, and only absence brings the 7.
  EXPECT_TRUE(g.cfg({"nulls", "v"}, Json(7)).is_null());  // a stored null stays null
  EXPECT_EQ(g.cfg({"nulls", "missing"}, Json(7)), Json(7));
  EXPECT_EQ(g.cfg({"nulls", "v"}, 7), 7);  // typed readers give the default for null

  // Conversions at the point of use.
  EXPECT_EQ(g.cfg({"xp", "level_base"}, 0), 50);
  EXPECT_DOUBLE_EQ(g.cfg({"xp", "level_base"}, 0.0), 50.9);
  EXPECT_EQ(g.cfg({"xp", "neg"}, 0), -3);
  EXPECT_EQ(g.cfg({"xp", "name"}, 5), 5);
  EXPECT_EQ(g.cfg({"xp", "name"}, "none"), "pips");
  // A number is not turned into text; the default "none" comes back.
  EXPECT_EQ(g.cfg({"xp", "level_base"}, std::string("none")), "none");
  EXPECT_TRUE(g.cfg({"xp", "on"}, false));
  // A non-empty string does not count as true: the result is the default, which is why true is
  // passed here and not false.
  EXPECT_TRUE(g.cfg({"xp", "name"}, true));
  EXPECT_GT(g.cfg({"xp", "big"}, int64_t{0}), int64_t{1} << 62);  // saturates instead of overflowing
  // A single string is split at its dots, so this is the same as the path {"energy", "min_speed"}.
  EXPECT_DOUBLE_EQ(g.cfg("energy.min_speed", 1.0), 0.6);
  EXPECT_EQ(g.cfg("upkeep.pay_days").size(), 2u);
  // The vector form serves paths that are put together at run time.
  EXPECT_EQ(g.cfg(std::vector<std::string>{"energy", "max"}, 1), 80);
  EXPECT_EQ(g.cfg({"phases"}).size(), 1u);
  // Nine keys exercise a path far deeper than the others; the lookup misses and returns 3.
  EXPECT_EQ(g.cfg({"a", "b", "c", "d", "e", "f", "g", "h", "i"}, 3), 3);
}

TEST_F(GameDataFixture, NamesOfItemsAndFeatures) {
  // An item in the catalog uses its record's name untouched, so "apple" stays in lower case. An id
  // without a record is made readable: split at underscores, empty parts dropped, each word
  // capitalized. "golden__egg_" thus gives "Golden Egg".
  struct Case {
    const char* id;
    const char* name;
  } items[] = {{"zucchini", "Zucchini"}, {"apple", "apple"},          {"coins", "Coins"},
               {"fresh_milk", "Fresh Milk"}, {"golden__egg_", "Golden Egg"}, {"", ""}};
  for (const auto& c : items) EXPECT_EQ(data->item_name(c.id), c.name) << c.id;

  EXPECT_EQ(data->projects_feature_name("coop"), "Chicken Coop");  // first in file order
  EXPECT_EQ(data->projects_feature_name("bakery"), "p_bakery");
  EXPECT_EQ(data->projects_feature_name("second_floor"), "Second Floor");
  EXPECT_EQ(data->feature_project_name("coop"), "Chicken Coop");
  // Both functions look for a project that grants the feature. When there is none, this one
  // returns an empty string, while projects_feature_name builds a readable name from the id.
  EXPECT_EQ(data->feature_project_name("second_floor"), "");
}

TEST_F(GameDataFixture, LoadAllRunsOnce) {
  GameData g;
  {
    // Takes in the first load's messages and is gone before cap starts, so cap sees only what the
    // second load logs.
    LogCapture quiet;
    g.load_all(kFixtures + "/basic");
  }
  size_t n = g.items.size();
  LogCapture cap;
  g.load_all(kFixtures + "/broken");
  // The "broken" folder yields no items, so an unchanged count shows that the second call did not
  // replace anything.
  EXPECT_EQ(g.items.size(), n);
  // Reading that folder would log errors, so silence means that its files were not even opened.
  EXPECT_TRUE(cap.lines.empty());
}

// ---- missing and broken files ----

TEST(GameDataFiles, MissingAndInvalidFilesAreLoggedAndSurvived) {
  LogCapture cap;
  GameData g;
  g.load_all(kFixtures + "/broken");
  EXPECT_TRUE(g.loaded);
  // Text that does not parse is named with where it broke; a document of the wrong kind by name.
  for (const char* line : {"Invalid JSON: data/balance.json (line 1, column 22)",
                           "Invalid JSON: data/items/items.json", "Invalid JSON: data/crops/crops.json",
                           "Invalid JSON: data/quests/quests.json (line 1, column 1)"})
    EXPECT_TRUE(cap.has(log::Level::Error, line)) << line;
  for (const char* p : {"data/world/appearance.json", "data/animals/animals.json", "data/shops/shops.json",
                        "data/quests/life_book.json", "data/areas/farm.json", "assets/furniture/furniture.json"})
    EXPECT_TRUE(cap.has(log::Level::Warning, std::string("Missing data file: ") + p)) << p;
  // Exactly the four errors listed above, so no bad file is reported twice and no merely missing
  // file is raised to an error.
  EXPECT_EQ(cap.count(log::Level::Error), 4);

  // The file failed to parse, yet balance is still an object. That lets cfg lookups miss in the
  // normal way and return their defaults.
  EXPECT_TRUE(g.balance.is_object() && g.balance.empty());
  EXPECT_EQ(g.cfg({"energy", "max"}, 100), 100);
  EXPECT_TRUE(g.items.empty());
  EXPECT_TRUE(g.crops.empty());
  EXPECT_TRUE(g.quests.empty());
  EXPECT_TRUE(g.areas.empty());
  EXPECT_EQ(g.area("farm"), nullptr);
  EXPECT_EQ(g.item("anything"), nullptr);
  EXPECT_TRUE(g.chapter("x").empty());
  EXPECT_TRUE(g.furniture_art.is_object());
  EXPECT_TRUE(g.appearance.defaults().is_object());
  // A good file next to broken ones still loads.
  ASSERT_NE(g.seasons.find("spring"), nullptr);
  EXPECT_EQ(g.seasons.find("spring")->name, "Spring");
}

// load_documents takes parsed JSON keyed by path and skips the disk. A path that is not in the
// list is reported as a missing file, in the same words as for a real folder.
TEST(GameDataFiles, InMemoryDocumentsFollowTheSameRules) {
  LogCapture cap;
  GameData g;
  g.load_documents({{"data/balance.json", Json::parse(R"({"_x": 1, "energy": {"max": 5}})")},
                    {"data/items/items.json", Json::array()},
                    {"data/areas/farm.json", Json::parse(R"({"id": "farm", "width": 2})")}});
  EXPECT_EQ(g.cfg({"energy", "max"}, 100), 5);
  // "_x" is removed just like "_comment" in the fixture files, so the rule is not tied to that one
  // word.
  EXPECT_FALSE(g.balance.contains("_x"));
  EXPECT_TRUE(cap.has(log::Level::Error, "Invalid JSON: data/items/items.json"));
  EXPECT_TRUE(cap.has(log::Level::Warning, "Missing data file: data/crops/crops.json"));
  EXPECT_TRUE(cap.has(log::Level::Warning, "Missing required key \"height\" in data/areas/farm.json: farm"));
  // The area is kept despite the missing height; a gap in required keys is reported but does not
  // drop the record.
  ASSERT_NE(g.area("farm"), nullptr);
}

// ---- pictures ----

struct FakeTexture : Texture {
  int w, h;
  std::string path;
  FakeTexture(int w_, int h_, std::string p) : w(w_), h(h_), path(std::move(p)) {}
  int width() const override { return w; }
  int height() const override { return h; }
};

// Stands in for the real texture loader: it serves the paths listed in present and records what
// was asked for, so tests can tell a cached answer from a new load.
struct FakeSource : TextureSource {
  std::set<std::string> present;
  std::vector<std::string> loads;
  int solids = 0;
  float last_r = 0, last_g = 0, last_b = 0, last_a = 0;
  TexturePtr load(const std::string& file_path) override {
    // Noted before the lookup, so failed attempts count as loads too.
    loads.push_back(file_path);
    // Compares only the end of the path, so an entry matches whatever root folder stands in front
    // of it. The length check must come first, because the unsigned subtraction would wrap around
    // for a shorter path.
    for (const auto& p : present)
      if (file_path.size() >= p.size() && file_path.compare(file_path.size() - p.size(), p.size(), p) == 0)
        return std::make_shared<FakeTexture>(32, 32, file_path);
    return nullptr;
  }
  // Keeps the last colour requested, which is how the test inspects the placeholder.
  TexturePtr solid(int w, int h, float r, float g, float b, float a) override {
    ++solids;
    last_r = r, last_g = g, last_b = b, last_a = a;
    return std::make_shared<FakeTexture>(w, h, "");
  }
};

TEST(GameDataTextures, CacheAndPlaceholder) {
  GameData g;
  EXPECT_EQ(g.tex("assets/ui/icons/sun.png"), nullptr);  // no source yet: empty, and silent

  FakeSource src;
  src.present = {"assets/ui/icons/sun.png", "assets/sprites/items/egg.png"};
  // Only a pointer is passed and src stays owned by the test, so it has to live through the
  // lookups below.
  g.set_texture_source(&src);
  LogCapture cap;

  // The same picture was requested above before a source was set. It loads now, so that earlier
  // empty answer must not have been cached.
  TexturePtr sun = g.ui_icon("sun");
  ASSERT_NE(sun, nullptr);
  EXPECT_EQ(sun->width(), 32);
  // Compares the shared pointers themselves: it must be the same object, not an equal copy.
  EXPECT_EQ(g.ui_icon("sun"), sun);
  EXPECT_NE(g.icon("egg"), nullptr);
  EXPECT_EQ(src.loads.size(), 2u);  // cached after the first load

  TexturePtr missing = g.tex("assets/sprites/structures/nope.png");
  ASSERT_NE(missing, nullptr);
  // The fake source makes 32 by 32 pictures, so a size of 16 shows that this one came from solid.
  // Its colour is a translucent magenta.
  EXPECT_EQ(missing->width(), 16);
  EXPECT_EQ(missing->height(), 16);
  EXPECT_EQ(src.last_r, 1.0f);
  EXPECT_EQ(src.last_g, 0.0f);
  EXPECT_EQ(src.last_b, 1.0f);
  EXPECT_FLOAT_EQ(src.last_a, 0.6f);
  EXPECT_EQ(g.tex("assets/sprites/structures/nope.png"), missing);
  // Two lookups of the missing picture give one warning, so failures are remembered as well as
  // successes.
  EXPECT_EQ(cap.count_text("Missing texture: assets/sprites/structures/nope.png"), 1);

  size_t loads = src.loads.size();
  EXPECT_EQ(g.tex(""), missing);  // the same placeholder, no warning, no file read
  EXPECT_EQ(src.loads.size(), loads);
  // The total is still one, which shows that the empty path added no warning.
  EXPECT_EQ(cap.count(log::Level::Warning), 1);
}

// ---- the packaged data ----

TEST(GameDataPackaged, LoadsWithoutErrors) {
  const std::string root = TANSY_SOURCE_DIR;
  // GTEST_SKIP returns from the test, so nothing is loaded when the packaged data is absent.
  if (!std::filesystem::exists(root + "/data/balance.json")) GTEST_SKIP() << "no packaged data yet";
  LogCapture cap;
  GameData g;
  g.load_all(root);
  EXPECT_TRUE(g.loaded);
  // Only errors fail the test; warnings, such as those for missing files, are let through. The
  // message text is printed to show which file is at fault.
  for (const auto& l : cap.lines) EXPECT_NE(l.first, log::Level::Error) << l.second;
  EXPECT_FALSE(g.balance.empty());
}

}  // namespace
}  // namespace tw
