#pragma once
// A button showing the chosen item; a press opens the list of items over everything, where
// a press on an enabled item chooses it (item_selected) and a press beside the list closes it.
#include <string>
#include <vector>

#include "ui/widgets/button.hpp"

namespace tw::ui {

class OptionButton : public Button {
 public:
  struct Item {
    std::string text;
    int id = -1;
    bool disabled = false;
  };
  explicit OptionButton(std::string name = "OptionButton");
  ~OptionButton() override;
  const char* theme_type() const override { return "OptionButton"; }
  std::string text() const override;

  void add_item(const std::string& text, int id = -1);
  void clear();
  int item_count() const { return int(_items.size()); }
  const Item& item(int i) const;
  void set_item_disabled(int i, bool disabled);
  int selected() const { return _selected; }
  // Selects without the signal; -1 for none; out of range is ignored.
  void select(int i);
  int selected_id() const;
  std::string item_text(int i) const { return i >= 0 && i < item_count() ? _items[size_t(i)].text : std::string(); }
  // Opening and closing the list (a press does it too).
  void show_popup();
  void hide_popup();
  bool popup_open() const { return _popup.alive(); }
  Control* popup() const { return _popup.get(); }
  // What a press on item i in the list does: select and close when enabled.
  void choose(int i);

  Vec2 get_minimum_size() const override;
  void draw(Canvas& canvas) override;

  Signal<int> item_selected;

 private:
  std::vector<Item> _items;
  int _selected = -1;
  Ref<Control> _popup;
};

}  // namespace tw::ui
