#pragma once
// Puts the settings, profile and developer tools panels into the HUD's registry under their
// keys, and finds the screen router for panels that change the session.
#include <memory>

namespace tw {

namespace ui {
class Button;
class HBoxContainer;
}  // namespace ui

class GamePanel;
class Router;

void register_settings_panels();

// The router of the tree the panel is in; null outside one (a panel opened in a test).
Router* router_of(const GamePanel& panel);

// Appends the button to a row at its own height rather than the row's.
ui::Button* row_button(ui::HBoxContainer* row, std::unique_ptr<ui::Button> button);

}  // namespace tw
