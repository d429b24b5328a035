#pragma once
// The character creator: a look and a name for the player's character, from the options of
// the packaged appearance data, saved with the backend's save_character.
#include <string>

#include "core/json.hpp"
#include "ui/screens/screen_base.hpp"

namespace tw {

class LayeredCharacter;

class CharacterCreator : public ScreenBase {
 public:
  struct Row {
    const char* layer;
    const char* label;
    const char* color_key;  // "" for none
  };
  static const Row OPTION_ROWS[8];
  static constexpr int NAME_LENGTH = 16;
  static constexpr double TURN_SECONDS = 1.6;
  static constexpr float PREVIEW_SCALE = 6.0f;
  static constexpr const char* TURNS[4] = {"down", "up", "left", "right"};

  explicit CharacterCreator(Router& router);

  // The look being edited: a part name per layer and a colour name per colour key.
  Json app = Json::object();
  // Changing an existing character from inside a world.
  bool editing = false;

  // The option row's "%d/%d" (or "none") for a layer.
  std::string position_text(const std::string& layer) const;
  // The next (+1) or previous (-1) option of a layer; nothing without options.
  void cycle(const std::string& layer, int direction);
  void set_color(const std::string& color_key, const std::string& color_name);
  // Every layer from the gender's pool where it has one, else from all its options; every
  // colour key at random. `pick(n)` answers a number below n (a random one by default).
  void randomize(const std::function<size_t(size_t)>& pick = {});

  LayeredCharacter* preview() const { return _preview; }
  const std::string& facing() const { return _facing; }
  ui::LineEdit* name_field() const { return _name; }
  ui::Label* status() const { return _status; }
  ui::VBoxContainer* rows() const { return _rows; }

 protected:
  void build() override;
  void process(double dt) override;

 private:
  const Json& look_data() const;
  std::string gender() const;
  void refresh();
  void build_rows();
  void show_preview(const std::string& anim);
  Task<void> save();

  LayeredCharacter* _preview = nullptr;
  ui::LineEdit* _name = nullptr;
  ui::Label* _status = nullptr;
  ui::VBoxContainer* _rows = nullptr;
  std::string _facing = "down";
  int _turn = 0;
  double _turn_timer = 0.0;
};

}  // namespace tw
