/*
 * Checks the life book panel: the story of chapters and goals, the list of memories, the way over
 * to the unlocks, and the half-size picture saved with a memory. The panel tests put state into
 * the world, open the panel, compare its texts in order, and then press buttons to see what was
 * sent and said. The screenshot function is also called on its own with a software renderer, while
 * the last test gives the engine such a renderer so that the path from button to PNG runs as a
 * whole.
 */
#include "ui/panels/life_book_panel.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/user_dir.hpp"
#include "engine/gfx/image.hpp"
#include "engine/gfx/software_renderer.hpp"
#include "support/temp_dir.hpp"
#include "ui/panels/progress_fixture.hpp"
#include "ui/widgets/progress_bar.hpp"

namespace tw {
namespace {

using uitest::ProgressTest;
namespace fs = std::filesystem;

// A chapter with both times set, which the panel reduces to a "(done)" heading. With completed_at
// alone a chapter is finished but its reward is still to be claimed.
Json claimed(const std::string& id) { return {{"chapter_id", id}, {"completed_at", 1.7e9}, {"claimed_at", 1.7e9}}; }

class LifeBookPanelTest : public ProgressTest {};

TEST_F(LifeBookPanelTest, TheStoryShowsDoneHeadingsThenTheCurrentChapterInFullAndNothingAfterIt) {
  // The record of ch3_b has no target, and its goal reads 1/1. Goal A3 at 1/3 is still open and
  // keeps the chapter from being finished.
  Json quests = Json::array({{{"quest_id", "ch3_a"}, {"kind", "chapter"}, {"progress", 1}, {"target", 3}},
                             {{"quest_id", "ch3_b"}, {"kind", "chapter"}, {"progress", 1}, {"completed_at", 1.7e9}}});
  with_state({{"level", 1}, {"xp_level_start", 0}, {"xp_level_next", 50}, {"cozy_xp", 30}},
             {{"life_book", Json::array({claimed("ch1"), claimed("ch2")})}, {"quests", quests}});
  open("lifebook");
  const std::vector<std::string> want = {"Home level 1",
                                         "30 / 50 cozy XP to the next level (+1 Cozy Star)",
                                         "CHAPTER 1  •  PART A  (done)",
                                         "CHAPTER 2  •  PART B  (done)",
                                         "CHAPTER 3  •  PART C",
                                         "Sub 3",
                                         "Goal A3  (1/3)",
                                         "Goal B3  (1/1)",
                                         "Finish chapter (+3 stars, +30 coins)"};
  // Comparing the full list also proves what is absent: any text for chapter 4 would make it fail.
  EXPECT_EQ(texts(), want);
  EXPECT_TRUE(button("Finish chapter (+3 stars, +30 coins)")->disabled());
  // A goal that is done reads in the normal style, one still open in the small one.
  auto* open_goal = dynamic_cast<ui::Label*>(hud->current_panel()->body->find_child("Goal")->child(1));
  ASSERT_NE(open_goal, nullptr);
  EXPECT_EQ(open_goal->theme_type_variation(), "SmallLabel");

  ui::ProgressBar* bar = nullptr;
  for (const auto& c : named("Level")->children())
    if (auto* b = dynamic_cast<ui::ProgressBar*>(c.get())) bar = b;
  ASSERT_NE(bar, nullptr);
  // 30 XP on the way from 0 to 50 is 30 / 50 = 0.6.
  EXPECT_DOUBLE_EQ(bar->ratio(), 0.6);
}

TEST_F(LifeBookPanelTest, WithEveryChapterClaimedOnlyTheLevelAndTheHeadingsRemainAndAFinishedOneClaims) {
  with_state(Json::object(), {{"life_book", Json::array({claimed("ch1"), claimed("ch2"), claimed("ch3"),
                                                         claimed("ch4")})}});
  open("lifebook");
  EXPECT_EQ(texts(), std::vector<std::string>({"Home level 1", "0 / 50 cozy XP to the next level (+1 Cozy Star)",
                                               "CHAPTER 1  •  PART A  (done)", "CHAPTER 2  •  PART B  (done)",
                                               "CHAPTER 3  •  PART C  (done)", "CHAPTER 4  •  PART D  (done)"}));

  // ch1 now has a completion time but no claim, the one state in which the finish button can be
  // pressed. The patch replaces the list, so the four claimed chapters are gone.
  f.world.apply_patch({{"life_book", Json::array({{{"chapter_id", "ch1"}, {"completed_at", 1.7e9}}})}});
  f.h.step(2);
  ui::Button* finish = button("Finish chapter (+1 stars, +10 coins)");
  ASSERT_NE(finish, nullptr);
  EXPECT_FALSE(finish->disabled());
  finish->press();
  settle();
  ASSERT_EQ(backend->sent.size(), 1u);
  EXPECT_EQ(backend->sent[0].payload, Json({{"chapter", "ch1"}}));
  ASSERT_EQ(link.successes.size(), 1u);
  EXPECT_EQ(link.successes[0].text, "Chapter complete! A new page of your story begins.");
}

TEST_F(LifeBookPanelTest, MemoriesListNewestFirstWithTheirUtcDatesAndStarsHandsOverToTheUnlocks) {
  // 1700000000 is 22:13:20 UTC on 14 November 2023, and the other time is 10000 s earlier on the
  // same day. In a zone two hours ahead the later one would already read 15 November, so a local
  // date could show up here.
  Json memories = Json::array({{{"title", "Later"}, {"description", "Second"}, {"created_at", 1700000000}},
                               {{"title", "Earlier"}, {"description", "First"}, {"created_at", 1699990000}}});
  with_state(Json::object(), {{"memories", memories}});
  open("lifebook");
  button("Memories")->press();
  f.h.step(2);
  EXPECT_EQ(texts(), std::vector<std::string>({"Save this moment as a memory", "Later", "Second  •  2023-11-14",
                                               "Earlier", "First  •  2023-11-14"}));
  f.world.apply_patch({{"memories", Json::array()}});
  f.h.step(2);
  EXPECT_TRUE(shows("Memories appear here as you build your life together."));

  button("Stars")->press();
  f.h.step(3);
  ASSERT_NE(hud->current_panel(), nullptr);
  EXPECT_EQ(hud->current_panel()->name(), "UnlocksPanel");
}

TEST(MemoryScreenshot, IsHalfTheFrameAndASecondOneInTheSameSecondKeepsBothPictures) {
  testing::TempDir dir;
  gfx::SoftwareRenderer r;
  // The odd height tests the rounding: 64 x 37 halves to 32 x 18, as 37 / 2 drops the remainder.
  r.begin_frame(64, 37, gfx::Color{0.2f, 0.4f, 0.6f, 1.0f});
  r.end_frame();
  const std::string folder = (dir.path / "memories").string();
  const std::string a = LifeBookPanel::save_screenshot(&r, folder, 1700000000);
  // The same second again: the first picture has the plain time as its name, so this one needs
  // another name or it would overwrite it.
  const std::string b = LifeBookPanel::save_screenshot(&r, folder, 1700000000);
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  EXPECT_NE(a, b);
  EXPECT_EQ(fs::path(a).filename().string(), "1700000000.png");
  for (const std::string& path : {a, b}) {
    gfx::Image img;
    ASSERT_TRUE(gfx::load_png(path, img)) << path;
    EXPECT_EQ(img.width, 32);
    EXPECT_EQ(img.height, 18);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator{}), 2);

  // Nothing drawn, or a folder that cannot exist, answers no file.
  gfx::SoftwareRenderer blank;
  // This renderer has never finished a frame, so there are no pixels to save.
  EXPECT_EQ(LifeBookPanel::save_screenshot(&blank, folder, 1), "");
  // A plain file now stands where a folder would be needed, so "memories" cannot be created below
  // it. The temporary stream closes the file at the end of the statement.
  std::ofstream(dir.path / "file") << "x";
  EXPECT_EQ(LifeBookPanel::save_screenshot(&r, (dir.path / "file" / "memories").string(), 1), "");
}

class MemorySaveTest : public ProgressTest {
 protected:
  void SetUp() override {
    old_dir = user_data_dir();
    // The renderer must know the engine's textures before it is asked to draw the panel.
    renderer.set_textures(&f.h.engine().textures());
    f.h.engine().set_renderer(&renderer);
  }
  void TearDown() override {
    // The engine belongs to the base fixture and outlives the renderer, which is a member here.
    // Its pointer has to be cleared before the members are destroyed.
    f.h.engine().set_renderer(nullptr);
    // The user folder is a setting of the whole process. Left alone, it would point later tests at
    // a temporary folder.
    set_user_data_dir(old_dir);
  }
  gfx::SoftwareRenderer renderer;
  std::string old_dir;
  testing::TempDir dir;
};

TEST_F(MemorySaveTest, SavingSendsTheRoomAndWhetherAPictureOfTheScreenWasWritten) {
  struct Case {
    bool writable;
    bool picture;
  };
  for (const Case c : {Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(c.writable ? "writable" : "not writable");
    std::ofstream(dir.path / "blocker") << "x";
    // In the second case the user folder would lie below a plain file, so no picture can be
    // written. The memory is sent and confirmed all the same, with local_screenshot false.
    set_user_data_dir(c.writable ? (dir.path / "user").string()
                                 : (dir.path / "blocker" / "user").string());
    backend->sent.clear();
    link.successes.clear();
    with_state(Json::object());
    open("lifebook");
    button("Memories")->press();
    f.h.step(2);
    button("Save this moment as a memory")->press();
    settle();
    ASSERT_EQ(backend->sent.size(), 1u);
    const Json& p = backend->sent[0].payload;
    EXPECT_EQ(backend->sent[0].action, "save_memory");
    EXPECT_EQ(jstr(p, "title"), "A cozy moment in the bedroom");
    EXPECT_EQ(jstr(p, "description").rfind("Saved on ", 0), 0u);
    // The date itself is not compared, only that ten characters follow the prefix.
    EXPECT_EQ(jstr(p, "description").size(), std::string("Saved on 2026-12-30").size());
    EXPECT_EQ(p["metadata"], Json({{"room", "bedroom"}, {"local_screenshot", c.picture}}));
    ASSERT_EQ(link.successes.size(), 1u);
    EXPECT_EQ(link.successes[0].text, "Memory saved.");
    if (c.picture) {
      const fs::path folder = fs::path(user_data_dir()) / "memories";
      ASSERT_TRUE(fs::is_directory(folder));
      // The temporary folder is new and only this case writes to it, so its first entry is the
      // picture.
      const fs::path shot = fs::directory_iterator(folder)->path();
      gfx::Image img;
      ASSERT_TRUE(gfx::load_png(shot.string(), img));
      const Vec2 view = f.h.engine().viewport_size();
      EXPECT_EQ(img.width, int(view.x) / 2);
      EXPECT_EQ(img.height, int(view.y) / 2);
    }
    // Both cases share one fixture. Emptying the tree, last child first, keeps the first case's
    // nodes from being found in the second.
    Node* root = f.h.root();
    while (!root->children().empty()) root->remove_child(root->children().back().get());
  }
}

}  // namespace
}  // namespace tw
