/*
 * Shows the items passed in the panel's arguments, one row each, above a button that closes it.
 */
#include "ui/panels/away_panel.hpp"

#include "ui/ui_kit.hpp"

namespace tw {

using namespace ui;

AwayPanel::AwayPanel() : GamePanel("AwayPanel") {}

void AwayPanel::setup() {
  title_text = "While you were away...";
  title_icon = "heart";
  max_size = {420, 260};
}

void AwayPanel::build() {
  const Json& items = jarr(args, "items");
  for (const Json& item : items) {
    // An item that names no icon gets the info icon, so the row still has a picture.
    const std::string icon = jstr(item, "icon");
    row(UIKit::ui_icon(icon.empty() ? "info" : icon), jstr(item, "text"));
  }
  auto* go = body->add(UIKit::button("Let's go", [this] { close(); }, "PrimaryButton", "home"));
  go->set_name("LetsGo");
}

}  // namespace tw
