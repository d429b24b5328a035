#include "ui/panels/house_panels.hpp"

#include <memory>

#include "ui/hud/game_ui.hpp"
#include "ui/panels/decor_picker_panel.hpp"
#include "ui/panels/inventory_panel.hpp"
#include "ui/panels/storage_panel.hpp"

namespace tw {

namespace {
template <class P>
void add(const char* key) {
  GameUI::register_panel(key, [] { return std::make_unique<P>(); });
}
}  // namespace

void register_house_panels() {
  add<InventoryPanel>("inventory");
  add<StoragePanel>("storage");
  add<DecorPickerPanel>("decor_picker");
}

}  // namespace tw
