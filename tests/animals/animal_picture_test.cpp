// The farm's animals drawn with the packaged art on the CPU, by day and at night after a fox
// raid; the day picture is compared with the one kept under tests/animals/golden
// (TANSY_UPDATE_GOLDEN=1 writes it anew). Every random source is seeded, so the animals stand where they stood.
#include <gtest/gtest.h>

#include <filesystem>

#include "animals/animal_pen.hpp"
#include "characters/player_character.hpp"
#include "engine/engine.hpp"
#include "engine/gfx/image.hpp"
#include "engine/gfx/software_renderer.hpp"
#include "support/animal_fixture.hpp"
#include "support/golden_picture.hpp"
#include "world/butterfly.hpp"
#include "world/world_root.hpp"

namespace tw {
namespace {

namespace fs = std::filesystem;

// The stars twinkle by chance of their own, so a night picture is kept for a look, not compared.
void check_animals(const std::string& name, double hour, bool compare = true) {
  std::map<std::string, Json> areas;
  for (const char* id : {"bedroom", "kitchen", "farm", "town"})
    areas[id] = test::packaged(std::string("data/areas/") + id + ".json");
  test::DressingFixture d(areas, test::animal_docs());
  d.f.tiles = std::make_unique<TileFactory>(d.f.data);
  d.f.services.tiles = d.f.tiles.get();
  d.f.h.engine().set_viewport_size({480, 270});
  gfx::SoftwareRenderer renderer;
  d.f.h.engine().set_renderer(&renderer);
  d.f.h.engine().set_clear_color(Color::black());
  for (const char* f : {"fence", "pond"}) d.build(f);
  d.set_hour(hour);
  d.load();
  const double t0 = test::AnimalFixture::T0;
  Json animals = Json::array();
  int i = 0;
  for (const char* species : {"chicken", "chicken", "chicken", "cow", "sheep", "fish", "fish", "dog", "cat"}) {
    Json a = test::AnimalFixture::animal(std::string(species) + std::to_string(i), species);
    a["name"] = std::string("Pal") + std::to_string(i);
    if (i == 1) a["watered_at"] = t0 - 30000;  // a thirsty hen shows the drop
    if (i == 3) a["next_product_at"] = t0 - 10;  // the cow's milk is ready
    animals.push_back(a);
    ++i;
  }
  d.f.world.apply_patch({{"animals", animals}, {"fox_recent", true}, {"fox_last", {{"outcome", "raid"}, {"day", 2}}}});
  auto quiet = log::set_sink([](log::Level, const std::string&) {});
  auto* root = d.f.h.root()->make_child<WorldRoot>(d.f.services);
  d.f.h.step();
  root->load_area("farm", "from_town");
  AreaView* farm = root->area();
  farm->pen->rng = std::make_shared<AnimalRandom>(5);
  farm->dressing->pet_rng = std::make_shared<AnimalRandom>(6);
  root->player()->set_position(AreaView::tile_to_world({34, 7}));
  d.f.h.advance(3.0);
  // The butterflies fly where they like.
  d.f.h.engine().tree().walk([](Node* n) {
    if (auto* b = dynamic_cast<Butterfly*>(n)) b->hide();
    return true;
  });
  gfx::Image got;
  const bool drawn = d.f.h.engine().render() && renderer.read_pixels(got);
  log::set_sink(quiet);
  d.f.h.engine().set_renderer(nullptr);
  ASSERT_TRUE(drawn);
  EXPECT_EQ(farm->pen->nodes.size(), 7u);
  EXPECT_EQ(farm->dressing->pets().size(), 2u);
  EXPECT_EQ(farm->pen->fox.alive(), d.f.clock.is_night());

  const fs::path out = test::keep_picture(got, "tansy_animals_" + name);
  if (!compare) return;
  // A misdrawn or misplaced animal changes far more than this.
  test::expect_golden_picture(got, "tests/animals/golden", name, out, got.width * got.height / 2000);
}

TEST(AnimalPicture, ByDayTheAnimalsStandInThePenAndThePondWithTheirBadges) { check_animals("animals_day", 11.0); }

TEST(AnimalPicture, AtNightAfterARaidTheHensSleepAndTheFoxPaces) { check_animals("animals_night", 22.5, false); }

}  // namespace
}  // namespace tw
