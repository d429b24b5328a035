#pragma once
// From the title screen to the door of a new world, as a new player gets there: the offline
// sandbox, the about-you questions, the character creator, world selection, "Create our
// world" and the invite screen with its code.
#include <string>

#include "app/autotest.hpp"

namespace tw {

class EntryFlow : public Autotest {
 public:
  using Autotest::Autotest;

 protected:
  Task<void> script() override;

  // Waits until no screen change runs and `text` shows.
  Task<bool> arrive(const std::string& text, double timeout = 10.0);
  // Opens a picker by its shown text and chooses an item, scrolling its list by dragging.
  Task<bool> choose(const std::string& picker_text, const std::string& item_text);
  // Clicks the text field of the current screen with that node name.
  Task<bool> click_field(const std::string& node_name);
};

}  // namespace tw
