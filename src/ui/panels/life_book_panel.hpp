#pragma once
// The Life Book: the home level, the chapters of the shared story up to the current one with
// its goals, the couple's memories, and saving a new memory with a half-size screenshot. Its
// "Stars" tab hands over to the unlocks panel.
#include <cstdint>
#include <string>

#include "ui/panels/game_panel.hpp"

namespace tw {

namespace gfx {
class Renderer;
}

class LifeBookPanel : public GamePanel {
 public:
  LifeBookPanel();

  // "story", "memories" or "unlocks"; starts at "story" on every opening.
  std::string tab = "story";
  void set_tab(const std::string& key);

  // The renderer's last frame at half its size in the folder, named by the second, with a
  // suffix when that name is taken. The file's path, or "" when there was no picture or
  // the file could not be written.
  static std::string save_screenshot(gfx::Renderer* renderer, const std::string& folder, int64_t unix_seconds);
  // "YYYY-MM-DD" of a Unix time, in UTC or in the device's zone.
  static std::string utc_date(double unix_seconds);
  static std::string local_date(double unix_seconds);

  void _save_memory();

 protected:
  void setup() override;
  void build() override;
  void extra_header(ui::HBoxContainer* row) override;

 private:
  void _story();
  void _memories();
  std::string _screenshot();
  void _claim(const std::string& chapter);
  void fill_header();

  ui::HBoxContainer* _tabs = nullptr;
};

}  // namespace tw
