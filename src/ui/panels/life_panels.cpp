#include "ui/panels/life_panels.hpp"

#include <memory>

#include "ui/hud/game_ui.hpp"
#include "ui/panels/cooking_panel.hpp"
#include "ui/panels/eat_panel.hpp"

namespace tw {

namespace {
template <class P>
void add(const char* key) {
  GameUI::register_panel(key, [] { return std::make_unique<P>(); });
}
}  // namespace

void register_life_panels() {
  add<CookingPanel>("cooking");
  add<EatPanel>("eat");
}

}  // namespace tw
