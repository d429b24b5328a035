#pragma once
// A house day on a fresh sandbox: the bedroom decorated by the ghost (placed, moved, turned,
// a refused spot with its reason, put away), its floor and wallpaper set, the cobweb swept
// and the bed made in the cleaning game, a nap in the bed, the attic chest stored into and
// taken from, a seat in the kitchen and a farm building moved; screenshots at each milestone.
#include <string>

#include "app/autotest.hpp"
#include "core/defs/common.hpp"

namespace tw {

class AreaView;
class DecorController;
class WorldRoot;

class HouseDayRun : public Autotest {
 public:
  using Autotest::Autotest;

 protected:
  Task<void> script() override;

 private:
  Task<Json> debug(Json payload);
  // A finger on a cell of the loaded area.
  Task<void> tap_cell(Cell cell);
  // Clicks the centre of the visible HUD control of that name (a bar button or a slot).
  Task<bool> click_named(const std::string& name, double timeout = 3.0);
  Task<bool> arrive(const std::string& area, double timeout = 20.0);
  // Walks to the cell by a tap, then holds the key until the area changes.
  Task<bool> leave_by(Cell from, Key key, const std::string& to);
  AreaView* area() const;
  // Whether a world point shows on the screen clear of the HUD's bars.
  bool on_screen(Vec2 world) const;
  DecorController* decor() const;
  // The room's record of the piece of that furniture type (null when there is none).
  const Json* placed(const std::string& room, const std::string& type) const;
  // The room's first spot of that type, or the spot of that id (null when there is none).
  const Json* spot(const std::string& room, const std::string& type) const;
  const Json* spot_id(const std::string& room, const std::string& id) const;

  WorldRoot* _root = nullptr;
};

}  // namespace tw
