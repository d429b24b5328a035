#pragma once
// The care panel of one animal: its mood, meters, what it gives, how it is doing, and the
// buttons to feed, water, pet, collect from, pick up and rename it.
#include <string>

#include "core/json.hpp"
#include "ui/panels/game_panel.hpp"

namespace tw {

class GameData;
struct GameServices;

namespace ui {
class LineEdit;
}

class AnimalPanel : public GamePanel {
 public:
  static constexpr int NAME_LENGTH = 16;
  // Inside this much time before a hungry pet would be lost, the panel warns.
  static constexpr double PET_WARNING_SECONDS = 172800.0;
  static constexpr double FEED_SECONDS = 1.0;
  static constexpr double WATER_SECONDS = 1.0;
  static constexpr double PET_SECONDS = 1.2;
  static constexpr double COLLECT_SECONDS = 0.9;

  AnimalPanel() : GamePanel("AnimalPanel") {}

  std::string _id() const { return jstr(args, "animal"); }

  // Percent of the interval still left since `time` (null: none left).
  static int _left(const Json& time, double interval, double now);
  static std::string mood_word(int64_t happiness);
  // The sound of the species ("bark", "meow", "splash" for some).
  static std::string species_sound(const std::string& species);

  std::string _yield_text(const GameServices& s, const Json& animal) const;
  bool _penned(const GameServices& s, const Json& animal) const;
  std::string _status_text(const GameServices& s, const Json& animal) const;

  void _feed();
  void _water();
  void _pet();
  void _collect();
  void _rename();
  void _pick_up();

 protected:
  void setup() override;
  void build() override;

 private:
  void _meters(const GameServices& s, const Json& animal);

  ui::LineEdit* _name_field = nullptr;
};

}  // namespace tw
