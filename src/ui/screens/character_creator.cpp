/*
 * Lets the player put together a look and a name, with a turning preview beside the option rows.
 * The look lives in app: the arrows, swatches and Random button change it and then call refresh(),
 * which redraws the preview and rebuilds the rows from it. The options come from the game data's
 * appearance JSON. save() sends name and look to the backend, stores the returned character in the
 * router and picks the next screen.
 */
#include "ui/screens/character_creator.hpp"

#include <random>

#include "characters/layered_character.hpp"
#include "core/game_data.hpp"
#include "core/strings.hpp"
#include "core/world.hpp"
#include "networking/net.hpp"
#include "ui/router.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_theme.hpp"
#include "ui/widgets/style_box_flat.hpp"

namespace tw {

using namespace ui;

// One entry per option row, in display order. The first and third strings are keys into the
// appearance data and into app, so they must match both; an empty third string means a row without
// swatches.
const CharacterCreator::Row CharacterCreator::OPTION_ROWS[8] = {
    {"skin", "Skin", ""},          {"hair", "Hair", "hair_color"},       {"eyes", "Eyes", ""},
    {"shirt", "Top", "shirt_color"}, {"pants", "Bottoms", "pants_color"}, {"shoes", "Shoes", "shoes_color"},
    {"hat", "Hat", ""},            {"accessory", "Extra", ""},
};

namespace {

// Shallow merge: keys in from replace those in into and the rest stay, so {hat: a, hair: b}
// overlaid with {hat: c} gives {hat: c, hair: b}.
void overlay(Json& into, const Json& from) {
  if (!from.is_object()) return;
  for (auto it = from.begin(); it != from.end(); ++it) into[it.key()] = it.value();
}

// Zero is answered directly because n - 1 would wrap round to the largest size_t.
size_t random_below(size_t n) {
  static std::mt19937 gen{std::random_device{}()};
  return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(gen);
}

}  // namespace

CharacterCreator::CharacterCreator(Router& router) : ScreenBase(router, "CharacterCreator") {}

const Json& CharacterCreator::look_data() const {
  const GameData* data = services().data;
  return data ? data->appearance.raw : json_empty_object();
}

std::string CharacterCreator::gender() const { return jstr(router().profile, "gender"); }

void CharacterCreator::build() {
  const Json& look = look_data();
  // Later layers win: the defaults first, then the gender's preset, then the saved appearance. A
  // part missing from an older layer or a partial save keeps the value beneath it.
  app = jobj(look, "defaults");
  overlay(app, jobj(jobj(look, "gender_presets"), gender()));
  const Json& saved = router().character;
  if (saved.is_object() && !saved.empty()) {
    overlay(app, jobj(saved, "appearance"));
    editing = services().world && services().world->has_world();
  }

  content->set_custom_minimum_size({560, 0});
  content->add(UIKit::label("Who are you in this little world?", "TitleLabel", HAlign::Center));
  auto* row = content->add(UIKit::hbox(12));

  auto* left = row->add(UIKit::panel());
  left->set_custom_minimum_size({170, 230});
  auto* area = left->make_child<Control>("PreviewArea");
  area->set_custom_minimum_size({150, 190});
  area->set_h_size_flags(SizeShrinkCenter);
  area->set_v_size_flags(SizeShrinkCenter);
  area->set_mouse_filter(MouseFilter::Ignore);
  auto preview = std::make_unique<LayeredCharacter>(router().services(), "Preview");
  preview->set_position({75, 172});
  preview->set_scale({PREVIEW_SCALE, PREVIEW_SCALE});
  _preview = area->add(std::move(preview));

  auto* right = row->add(UIKit::panel());
  right->set_custom_minimum_size({360, 230});
  right->set_h_size_flags(SizeExpandFill);
  auto rows = UIKit::vbox(4);
  rows->set_name("Options");
  // The raw pointer is taken before the scroll container receives ownership; build_rows() refills
  // this box later.
  _rows = rows.get();
  right->add(UIKit::scroll(std::move(rows)));

  auto* naming = content->add(UIKit::hbox(8));
  _name = naming->add(std::make_unique<LineEdit>("Name"));
  _name->set_placeholder("Your name");
  _name->set_max_length(NAME_LENGTH);
  _name->set_custom_minimum_size({200, UITheme::TOUCH_MIN});
  _name->set_h_size_flags(SizeExpandFill);
  _name->set_text(jstr(saved, "name"));
  naming->add(UIKit::button("Random", [this] { randomize(); }, "", "sparkle"));
  naming->add(UIKit::button(editing ? "Save" : "Next", [this] { run(save()); }, "PrimaryButton", "check"));

  _status = content->add(UIKit::label("", "SmallLabel", HAlign::Center));
  _status->set_name("Status");
  // Comes last because it needs both the preview and the rows box to exist.
  refresh();
}

void CharacterCreator::process(double dt) {
  _turn_timer += dt;
  if (_turn_timer < TURN_SECONDS) return;
  // Subtracting keeps the remainder, so a timer at 1.7 carries 0.1 into the next turn. One call
  // makes one turn at most.
  _turn_timer -= TURN_SECONDS;
  _turn = (_turn + 1) % 4;
  _facing = TURNS[_turn];
  if (_preview) _preview->play(_facing == "down" ? "wave" : "idle", _facing);
}

void CharacterCreator::show_preview(const std::string& anim) {
  if (!_preview) return;
  _preview->set_appearance(app);
  _preview->play(anim, _facing);
}

// Counts from one: the third of eight options reads "3/8". A string that isn't among the options
// reads "0/8", and a layer without a string value reads "none".
std::string CharacterCreator::position_text(const std::string& layer) const {
  const Json& options = jarr(jobj(look_data(), "layers"), layer);
  const Json& value = jget(app, layer);
  if (!value.is_string()) return "none";
  int at = 0;
  for (size_t i = 0; i < options.size(); ++i)
    if (options[i] == value) {
      at = int(i) + 1;
      break;
    }
  return fill("%d/%d", {at, options.size()});
}

void CharacterCreator::cycle(const std::string& layer, int direction) {
  const Json& options = jarr(jobj(look_data(), "layers"), layer);
  const int n = int(options.size());
  if (n == 0) return;
  int at = -1;
  const Json& value = jget(app, layer);
  for (int i = 0; i < n && value.is_string(); ++i)
    if (options[size_t(i)] == value) {
      at = i;
      break;
    }
  // The remainder of a negative number is negative in C++, hence the added n: going back from
  // option 0 of 5 gives (-1 + 5) % 5 = 4. With at still -1, stepping forward lands on option 0.
  const int next = ((at + direction) % n + n) % n;
  app[layer] = options[size_t(next)];
  refresh();
}

void CharacterCreator::set_color(const std::string& color_key, const std::string& color_name) {
  app[color_key] = color_name;
  refresh();
}

void CharacterCreator::randomize(const std::function<size_t(size_t)>& pick) {
  // A supplied pick is wrapped into range, so 7 for n = 5 becomes 2; the max keeps the modulo from
  // dividing by zero.
  auto choose = [&pick](size_t n) { return pick ? pick(n) % std::max<size_t>(1, n) : random_below(n); };
  const Json& look = look_data();
  const Json& pools = jobj(jobj(look, "gender_pools"), gender());
  const Json& layers = jobj(look, "layers");
  for (auto it = layers.begin(); it != layers.end(); ++it) {
    const Json& pool = jarr(pools, it.key());
    const Json& from = pool.empty() ? it.value() : pool;
    if (!from.is_array() || from.empty()) continue;
    app[it.key()] = from[choose(from.size())];
  }
  // Colours have no gender pools, so each key draws from its full set.
  const Json& colors = jobj(look, "colors");
  for (auto it = colors.begin(); it != colors.end(); ++it) {
    if (!it.value().is_object() || it.value().empty()) continue;
    auto name = it.value().begin();
    // An object's entries can't be reached by number, so the iterator steps to the chosen one. Its
    // key, the colour's name, goes into app rather than the colour value.
    std::advance(name, std::ptrdiff_t(choose(it.value().size())));
    app[it.key()] = name.key();
  }
  refresh();
}

// Has to follow each change to app, since neither the preview nor the rows watch it.
void CharacterCreator::refresh() {
  show_preview("wave");
  build_rows();
}

void CharacterCreator::build_rows() {
  if (!_rows) return;
  // Rows are rebuilt from nothing each time, so pointers to their widgets don't last beyond the
  // next refresh; names and positions serve this pass alone.
  UIKit::clear(_rows);
  const Json& colors = jobj(look_data(), "colors");
  std::vector<Label*> names, positions;
  for (const Row& r : OPTION_ROWS) {
    const std::string layer = r.layer;
    auto* line = _rows->add(UIKit::hbox(4));
    line->set_name(std::string("Row_") + r.layer);
    auto* name = line->add(UIKit::label(r.label));
    name->set_v_size_flags(SizeShrinkCenter);
    names.push_back(name);
    line->add(UIKit::icon_button("arrow_left", [this, layer] { cycle(layer, -1); }, "Previous", 36))
        ->set_v_size_flags(SizeShrinkCenter);
    auto* at = line->add(UIKit::label(position_text(layer), "SmallLabel", HAlign::Center));
    at->set_custom_minimum_size({40, 0});
    at->set_v_size_flags(SizeShrinkCenter);
    positions.push_back(at);
    line->add(UIKit::icon_button("arrow_right", [this, layer] { cycle(layer, +1); }, "Next", 36))
        ->set_v_size_flags(SizeShrinkCenter);
    if (!*r.color_key) continue;
    const std::string key = r.color_key;
    const Json& choices = jobj(colors, key);
    // The swatches wrap onto a second line where the row has no room for them all.
    auto* swatches = line->add(std::make_unique<FlowContainer>("Swatches"));
    swatches->set_separation(4, 4);
    swatches->set_h_size_flags(SizeExpandFill);
    swatches->set_v_size_flags(SizeShrinkCenter);
    for (auto it = choices.begin(); it != choices.end(); ++it) {
      // Copied, like key and layer, because the button's callback runs long after the loop
      // variables are gone.
      const std::string color = it.key();
      auto swatch = UIKit::button("", [this, key, color] { set_color(key, color); });
      swatch->set_custom_minimum_size({22, 36});
      swatch->set_tooltip(color);
      auto box = std::make_shared<StyleBoxFlat>(color_hex(to_str(it.value()), Color::white()), 4.0f);
      // The border is 2 wide on every swatch and merely transparent on those not chosen. One box
      // serves all four button states, so hovering or pressing doesn't hide the mark.
      box->set_border(2, jstr(app, key) == color ? UITheme::INK : Color{0, 0, 0, 0});
      for (const char* state : {"normal", "hover", "pressed", "disabled"}) swatch->add_theme_stylebox_override(state, box);
      swatches->add(std::move(swatch));
    }
  }
  // One width for every label (at least 70), so the arrows line up.
  float widest = 70;
  for (Label* n : names) widest = std::max(widest, n->get_minimum_size().x);
  for (Label* n : names) n->set_custom_minimum_size({widest, 0});
  // The counters get a shared width too, at least 40, so that "9/12" and "10/12" don't shift the
  // right arrow.
  float counts = 40;
  for (Label* p : positions) counts = std::max(counts, p->get_minimum_size().x);
  for (Label* p : positions) p->set_custom_minimum_size({counts, 0});
}

Task<void> CharacterCreator::save() {
  auto alive = this->alive();
  // A name of nothing but spaces trims to empty and stops here, before a request is sent.
  const std::string name = ascii_trim(_name->text());
  if (name.empty()) {
    _status->set_text("Pick a name first!");
    co_return;
  }
  _status->set_text("Saving...");
  Net* net = services().net;
  Json answer = co_await net->save_character(name, app);
  // The coroutine can outlast the screen; the local flag tells whether the members may still be
  // used.
  if (!*alive) co_return;
  if (!jbool(answer, "ok")) {
    _status->set_text(net->friendly(answer));
    co_return;
  }
  router().character = jget(answer, "character").is_object() ? jget(answer, "character") : Json::object();
  // An edit made from inside a world asks for fresh world state and returns to the game; a new
  // character goes on to choose a world.
  if (editing) {
    router().resync();
    router().go("game");
  } else {
    router().go("world_select");
  }
}

}  // namespace tw
