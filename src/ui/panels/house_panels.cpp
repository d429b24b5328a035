/*
 * Ties four panel classes to the string keys they are registered under; a key changed here must
 * also change wherever a panel is opened by it.
 */
#include "ui/panels/house_panels.hpp"

#include "ui/panels/clean_minigame.hpp"
#include "ui/panels/decor_picker_panel.hpp"
#include "ui/panels/inventory_panel.hpp"
#include "ui/panels/panel_tools.hpp"
#include "ui/panels/storage_panel.hpp"

namespace tw {

using panel_tools::register_as;

void register_house_panels() {
  register_as<InventoryPanel>("inventory");
  register_as<StoragePanel>("storage");
  register_as<DecorPickerPanel>("decor_picker");
  register_as<CleanMinigame>("clean");
}

}  // namespace tw
