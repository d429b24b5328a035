/*
 * Builds the in-game HUD, keeps its pieces laid out, and turns presses, keys and signals into
 * panels, decorating mode or character actions. The static operations go through the live
 * instance, while on_ready builds the controls first, then connects the signals and draws the
 * first state. From there, signals call the refresh methods, process runs the timed checks, and
 * changes of size, collapse state or control mode queue one deferred layout. At most one panel is
 * current: open_panel closes the old one before it asks the registry's factory for the next. The
 * services are borrowed by reference and many of their pointers may be null, so they are tested
 * before use.
 */
#include "ui/hud/game_ui.hpp"

#include <algorithm>
#include <cmath>

#include "characters/player_character.hpp"
#include "core/clock.hpp"
#include "core/config.hpp"
#include "core/game_data.hpp"
#include "core/log.hpp"
#include "core/settings.hpp"
#include "core/web_platform.hpp"
#include "core/world.hpp"
#include "engine/engine.hpp"
#include "engine/input/input.hpp"
#include "multiplayer/partner.hpp"
#include "networking/net.hpp"
#include "ui/hud/decor_controller.hpp"
#include "ui/hud/touch_joystick.hpp"
#include "ui/panels/game_panel.hpp"
#include "ui/panels/market_panel.hpp"
#include "ui/panels/plot_panel.hpp"
#include "ui/panels/seed_panel.hpp"
#include "ui/panels/shop_panel.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_theme.hpp"
#include "ui/widgets/gui_context.hpp"
#include "world/area_view.hpp"
#include "world/game_services.hpp"
#include "world/interactable.hpp"
#include "world/world_root.hpp"

namespace tw {

using namespace ui;

namespace {

// Returns the panel as a pointer to its base, so that every instantiation has the one signature
// PanelFactory stores.
template <class P>
std::unique_ptr<GamePanel> make() {
  return std::make_unique<P>();
}

// Built on first use and shared by all HUDs, so a factory set through register_panel outlives the
// HUD that was live at the time. An entry with an empty factory is still a known key: open_panel
// accepts it without a warning but has nothing to show.
std::vector<GameUI::PanelEntry>& registry() {
  static std::vector<GameUI::PanelEntry> panels = {
      {"inventory", "InventoryPanel", {}}, {"quests", "QuestPanel", {}},
      {"lifebook", "LifeBookPanel", {}},   {"projects", "ProjectsPanel", {}},
      {"shop", "ShopPanel", make<ShopPanel>},           {"market", "MarketPanel", make<MarketPanel>},
      {"cooking", "CookingPanel", {}},     {"map", "MapPanel", {}},
      {"settings", "SettingsPanel", {}},   {"notes", "NotesPanel", {}},
      {"away", "AwayPanel", {}},           {"animal", "AnimalPanel", {}},
      {"seeds", "SeedPanel", make<SeedPanel>},          {"clean", "CleanMinigame", {}},
      {"unlocks", "UnlocksPanel", {}},     {"debug", "DebugMenu", {}},
      {"decor_picker", "DecorPickerPanel", {}}, {"emotes", "EmotePanel", {}},
      {"eat", "EatPanel", {}},             {"us", "CouplePanel", {}},
      {"animals", "AnimalListPanel", {}},  {"profile", "ProfilePanel", {}},
      {"partner", "PartnerPanel", {}},     {"guide", "GuidePanel", {}},
      {"upkeep", "UpkeepPanel", {}},       {"storage", "StoragePanel", {}},
      {"plot", "PlotPanel", make<PlotPanel>},
  };
  return panels;
}

// Null both before the first HUD and after it is freed, so each static operation needs just this
// one test.
GameUI* live() { return GameUI::instance.get(); }

// Does nothing when no sound hook is installed.
void sfx(const char* name) {
  if (UIKit::services().sfx) UIKit::services().sfx(name);
}

// A label of the HUD's style; size 0 keeps the theme's size.
std::unique_ptr<Label> hud_label(const std::string& text, int size = 0) {
  auto l = UIKit::label(text, "HudLabel");
  if (size > 0) l->add_theme_font_size_override("font_size", size);
  l->set_v_align(VAlign::Center);
  l->set_mouse_filter(MouseFilter::Ignore);
  return l;
}

// Ignores the mouse, as hud_label does, so that a press on the picture reaches the pill beneath
// it. A caller that wants a tooltip on the icon itself has to change the filter afterwards.
std::unique_ptr<TextureRect> hud_icon(const std::string& name, float size) {
  auto i = UIKit::icon(UIKit::ui_icon(name), size);
  i->set_mouse_filter(MouseFilter::Ignore);
  i->set_v_size_flags(SizeShrinkCenter);
  return i;
}

// Hands the node back, so that creating, naming and storing a control fit in one expression.
template <class T>
T* named(T* node, const char* name) {
  node->set_name(name);
  return node;
}

}  // namespace

// ------------------------------------------------------------------ registry

const std::vector<GameUI::PanelEntry>& GameUI::PANELS() { return registry(); }

// Answers true for a listed key even while its factory is empty, so it tells whether a key is
// known, not whether a panel will appear.
bool GameUI::is_panel_key(const std::string& key) {
  for (const PanelEntry& e : registry())
    if (e.key == key) return true;
  return false;
}

// The returned factory lets a caller put the old one back later. An empty answer can mean an
// unlisted key or a listed one that had no factory; is_panel_key tells the two apart.
GameUI::PanelFactory GameUI::register_panel(const std::string& key, PanelFactory make) {
  for (PanelEntry& e : registry())
    if (e.key == key) return std::exchange(e.make, std::move(make));
  return {};
}

// ------------------------------------------------------------------ class-level operations

void GameUI::open(const std::string& key, const Json& args) {
  if (GameUI* h = live()) h->open_panel(key, args);
}

// A panel that is closing no longer counts, because current_panel skips it, so the world stops
// being blocked as soon as the closing starts.
bool GameUI::modal_open() {
  GameUI* h = live();
  return h && h->current_panel() != nullptr;
}

bool GameUI::decorating() {
  GameUI* h = live();
  return h && h->decor && h->decor->active;
}

// Needs the chat field to be both shown and focused; focus left on a hidden field does not count
// as typing.
bool GameUI::typing() {
  GameUI* h = live();
  return h && h->_chat_edit && h->chat_shown() && h->_chat_edit->has_focus();
}

bool GameUI::partner_near() {
  GameUI* h = live();
  if (!h) return false;
  Partner* partner = h->_s.partner;
  AreaView* a = h->area();
  PlayerCharacter* p = h->player();
  if (!partner || !partner->online || !a || !p || partner->room != a->key) return false;
  // The buffer may have no sample to give even for an online partner, and that counts as not near.
  const std::optional<PositionSample> at = partner->buffer.sample();
  if (!at) return false;
  const double dx = at->pos.x - p->position().x, dy = at->pos.y - p->position().y;
  return std::hypot(dx, dy) < NEAR_PARTNER_PX;
}


DecorController* GameUI::decor_controller() {
  GameUI* h = live();
  return h ? h->decor : nullptr;
}

void GameUI::set_context(Interactable* target) {
  if (GameUI* h = live()) h->apply_context(target);
}

// ------------------------------------------------------------------ the HUD

GameUI::GameUI(GameServices& services) : CanvasLayer(LAYER, "GameUI"), _s(services) {}

GameUI::~GameUI() = default;

// Read through world_root on each call instead of being stored, so an area change cannot leave an
// old pointer here. Null when there is no world scene.
AreaView* GameUI::area() const {
  WorldRoot* w = world_root.get();
  return w ? w->area() : nullptr;
}

PlayerCharacter* GameUI::player() const {
  WorldRoot* w = world_root.get();
  return w ? w->player() : nullptr;
}

Interactable* GameUI::context() const { return _context.get(); }

// The order matters: root and hud must exist before the builders add to them, and the controls
// must exist before signals are connected, because the handlers write to them.
void GameUI::on_ready() {
  instance = this;
  set_layer(LAYER);
  root = add(UIKit::scaled_root(_s.settings ? _s.settings->ui_scale() : 1.0));
  root->set_name("Root");
  hud = root->make_child<Control>("HUD");
  hud->set_anchors_preset(LayoutPreset::FullRect);
  hud->set_mouse_filter(MouseFilter::Ignore);

  build_top();
  build_bottom();
  decor = make_child<DecorController>(*this);
  connect_signals();
  connect_vitals();
  if (_s.engine) _s.engine->set_object_picking(true);

  // Signals report only later changes, so the present state of settings, wallet, clock, partner
  // and meters is drawn once by hand here. Without a clock a default GameTime is shown.
  _collapsed = _s.settings && _s.settings->get_bool("hud_collapsed");
  apply_collapse();
  apply_scale();
  refresh_wallet();
  refresh_clock(_s.clock ? _s.clock->game_time() : GameTime{});
  refresh_partner();
  refresh_badges();
  refresh_meters();
  apply_context(nullptr);
}

// The connected lambdas hold a bare this, so they are dropped as soon as the HUD leaves the tree,
// before the base class does its own part.
void GameUI::on_exit_tree() {
  _links.clear();
  CanvasLayer::on_exit_tree();
}

// The pill stops the mouse, so a press on it does not fall through to the world behind; its parent
// hud ignores the mouse and lets presses between the pills pass.
PanelContainer* GameUI::pill(Control* parent, const std::string& name) {
  auto* p = parent->add(UIKit::panel("HudPill"));
  p->set_name(name);
  p->set_mouse_filter(MouseFilter::Stop);
  return p;
}

// Creates a tappable meter and hands its bar and number label back through the two reference
// parameters, which the caller points at its own fields. The row and its children ignore the mouse
// so that the pill gets the press that opens the profile.
PanelContainer* GameUI::meter_pill(const std::string& name, Vec2 at, const std::string& icon,
                                   const std::string& tooltip, ProgressBar*& bar, Label*& value) {
  PanelContainer* p = pill(hud, name);
  p->set_position(at);
  p->set_tooltip(tooltip);
  auto* row = p->add(UIKit::hbox(3));
  row->set_mouse_filter(MouseFilter::Ignore);
  row->add(hud_icon(icon, 14));
  bar = row->add(UIKit::progress(100, 100, 6));
  bar->set_name("Bar");
  bar->set_custom_minimum_size({34, 6});
  bar->set_v_size_flags(SizeShrinkCenter);
  bar->set_mouse_filter(MouseFilter::Ignore);
  value = row->add(hud_label("100%", 12));
  value->set_name("Value");
  value->set_custom_minimum_size({30, 0});
  p->gui_event.connect(_links, [this](const InputEvent& ev, Vec2) {
    if (ev.type != InputEvent::Type::TouchDown && ev.type != InputEvent::Type::MouseDown) return;
    ev.handled = true;
    open_panel("profile");
  });
  return p;
}

void GameUI::build_top() {
  wallet_pill = pill(hud, "Wallet");
  wallet_pill->set_position({8, 6});
  {
    auto* row = wallet_pill->add(UIKit::hbox(4));
    row->set_mouse_filter(MouseFilter::Ignore);
    row->add(hud_icon("coin", 16));
    coins_label = named(row->add(hud_label("0")), "Coins");
    coins_label->set_custom_minimum_size({36, 0});
    row->add(hud_icon("star", 16));
    stars_label = named(row->add(hud_label("0")), "Stars");
    stars_label->set_custom_minimum_size({20, 0});
    sync_icon = named(row->add(hud_icon("offline", 14)), "Sync");
    // Undoes the Ignore set by hud_icon, since this icon carries a tooltip of its own.
    sync_icon->set_mouse_filter(MouseFilter::Stop);
    sync_icon->set_tooltip("Reconnecting... numbers will refresh from the server.");
    sync_icon->hide();
  }

  water_pill = pill(hud, "Water");
  water_pill->set_position({8, 34});
  water_pill->set_tooltip("Water in your watering can. Fill it at the well.");
  {
    auto* row = water_pill->add(UIKit::hbox(3));
    row->set_mouse_filter(MouseFilter::Ignore);
    row->add(hud_icon("water_drop", 14));
    water_label = named(row->add(hud_label("", 12)), "WaterLabel");
  }

  energy_pill = meter_pill("Energy", {8, 60}, "sleepy",
                           "Energy. It runs down as you play; a nap in bed fills it up (food helps a little). "
                           "Tired means slower.",
                           energy_bar, energy_label);
  food_pill = meter_pill("Food", {8, 86}, "eat",
                         "Hunger: how full you are. Eat something now and then, or your energy runs down faster.",
                         food_bar, food_label);

  health_pill = pill(hud, "Health");
  health_pill->hide();
  {
    auto* row = health_pill->add(UIKit::hbox(4));
    row->add(hud_icon("sick", 14));
    health_label = named(row->add(hud_label("", 12)), "HealthLabel");
    heal_btn = named(row->add(UIKit::button("", {}, "PrimaryButton", "heart")), "Heal");
    heal_btn->hide();
  }

  clock_pill = pill(hud, "Clock");
  {
    auto* row = clock_pill->add(UIKit::hbox(4));
    row->set_mouse_filter(MouseFilter::Ignore);
    weather_icon = named(row->add(hud_icon("sun", 16)), "Weather");
    weather_icon->set_mouse_filter(MouseFilter::Pass);
    clock_label = named(row->add(hud_label("06:00")), "Time");
    season_label = named(row->add(hud_label("Spring", 12)), "Season");
  }
  // A hidden way to the debug panel by double tap. The tap is marked handled even when
  // may_open_debug refuses it.
  clock_pill->gui_event.connect(_links, [this](const InputEvent& ev, Vec2) {
    if (ev.type != InputEvent::Type::TouchDown || !ev.double_tap) return;
    ev.handled = true;
    if (may_open_debug()) open_panel("debug");
  });

  partner_pill = pill(hud, "PartnerStatus");
  partner_pill->set_tooltip("Couple synergy: share moments together to keep it full.");
  {
    auto* row = partner_pill->add(UIKit::hbox(4));
    row->set_mouse_filter(MouseFilter::Ignore);
    partner_icon = named(row->add(hud_icon("offline", 14)), "Status");
    partner_label = named(row->add(hud_label("", 12)), "Name");
    synergy_icon = named(row->add(hud_icon("synergy", 14)), "SynergyIcon");
    synergy_label = named(row->add(hud_label("", 12)), "Synergy");
  }
  partner_pill->gui_event.connect(_links, [this](const InputEvent& ev, Vec2) {
    // A mouse press is the desktop's touch.
    if (ev.type != InputEvent::Type::TouchDown && ev.type != InputEvent::Type::MouseDown) return;
    ev.handled = true;
    // An empty partner record means the player is not paired yet, and the pill then leads to the
    // notes panel instead of the couple panel.
    const bool paired = _s.world && !_s.world->partner().empty();
    open_panel(paired ? "us" : "notes");
  });

  collapse_btn = root->add(UIKit::icon_button("collapse", [this] { toggle_collapse(); }, "Hide / show buttons", 32));
  collapse_btn->set_name("Collapse");
}

void GameUI::build_bottom() {
  joystick = hud->add(std::make_unique<TouchJoystick>());
  joystick->moved.connect(_links, [this](Vec2 v) { set_stick_vector(v); });

  bottom_bar = hud->add(UIKit::hbox(6));
  bottom_bar->set_name("BottomBar");
  bottom_bar->set_mouse_filter(MouseFilter::Ignore);
  struct Entry {
    const char* icon;
    const char* tip;
    const char* key;  // "" for the Decorate button
  };
  static constexpr Entry kButtons[] = {
      {"bag", "Inventory", "inventory"}, {"quest", "Quests", "quests"},     {"map", "Map", "map"},
      {"book", "Life Book", "lifebook"}, {"home", "Decorate", ""},          {"happy", "My profile", "profile"},
      {"settings", "Settings", "settings"},
  };
  for (const Entry& e : kButtons) {
    // A string of its own for each pass, copied into the lambda below, which outlives the loop.
    const std::string key = e.key;
    auto pressed = key.empty() ? std::function<void()>([this] { toggle_decorating(); })
                               : std::function<void()>([this, key] { open_panel(key); });
    Button* b = bottom_bar->add(UIKit::icon_button(e.icon, std::move(pressed), e.tip, 46));
    b->set_name(e.tip);
    if (key.empty()) decorate_btn = b;
    if (key == "quests") {
      quest_badge = named(b->add(hud_label("", 12)), "Badge");
      quest_badge->add_theme_constant_override("outline_size", 4);
      // Relative to the button: 30 to the right and 4 above the top edge puts the badge on the
      // upper right corner of a 46 pixel button.
      quest_badge->set_position({30, -4});
    }
  }

  emote_btn = named(hud->add(UIKit::icon_button("emote", [this] { open_panel("emotes"); }, "Emotes", 40)), "EmoteBtn");
  interact_btn = named(hud->add(UIKit::icon_button("hand", [this] { press_interact(); }, "Interact", 64)), "Interact");
  hands_btn = named(hud->add(UIKit::button("Let go", [this] { release_hands(); }, "PrimaryButton", "hold_hands")),
                    "LetGo");
  hands_btn->set_tooltip("Let go of your partner's hand (moving firmly does it too).");
  hands_btn->hide();

  prompt_label = named(hud->add(UIKit::label("", "HudLabel", HAlign::Right)), "Prompt");
  prompt_label->add_theme_font_size_override("font_size", 12);
  prompt_label->add_theme_color_override("font_outline_color", UITheme::PLUM);
  prompt_label->add_theme_constant_override("outline_size", 4);
  prompt_label->set_mouse_filter(MouseFilter::Ignore);
}

// Each service is optional; when one is missing its connections are skipped and the matching
// display keeps what on_ready drew. All connections here go into _links, which on_exit_tree
// clears.
void GameUI::connect_signals() {
  if (World* w = _s.world) {
    w->wallet_changed.connect(_links, [this] { refresh_wallet(); });
    w->sync_state_changed.connect(_links, [this](bool) { refresh_wallet(); });
    w->quests_changed.connect(_links, [this] { refresh_badges(); });
  }
  if (Partner* p = _s.partner)
    p->presence_updated.connect(_links, [this](bool, const std::string&) { refresh_partner(); });
  if (World* w = _s.world) {
    w->members_changed.connect(_links, [this] {
      refresh_partner();
      refresh_wallet();
      _sync_energy();
    });
  }
  if (Clock* c = _s.clock) {
    c->minute_changed.connect(_links, [this](const GameTime& t) { refresh_clock(t); });
    // The weather signal carries no time, so the clock is asked for it. Reading _s.clock without a
    // test is fine here, as the connection exists only when there is a clock.
    c->weather_changed.connect(_links, [this](const std::string&) { refresh_clock(_s.clock->game_time()); });
  }
  if (Settings* st = _s.settings) st->changed.connect(_links, [this](const std::string& key) { on_setting(key); });
  if (Net* n = _s.net) n->connection_changed.connect(_links, [this](bool) { refresh_wallet(); });
  if (Partner* p = _s.partner)
    p->coop_ping.connect(_links, [this](const std::string& kind, const Json& payload) { on_coop_ping(kind, payload); });
  if (Engine* e = _s.engine) e->viewport_resized.connect(_links, [this](Vec2) { apply_scale(); });
}

// An unknown key or a refused debug request returns before close_panel, so the open panel stays. A
// listed key without a factory gets past that point: the current panel closes and nothing replaces
// it.
void GameUI::open_panel(const std::string& key, const Json& args) {
  PanelFactory make;
  bool listed = false;
  for (const PanelEntry& e : registry()) {
    if (e.key != key) continue;
    listed = true;
    make = e.make;
  }
  if (!listed) {
    log::warn("Unknown panel " + key);
    return;
  }
  if (key == "debug" && !may_open_debug()) return;
  close_panel();
  if (!make) return;
  std::unique_ptr<GamePanel> made = make();
  if (!made) return;
  // Anything that is not an object, null included, becomes an empty object, so a panel can look up
  // its arguments by name.
  made->args = args.is_object() ? args : Json::object();
  made->ui = this;
  GamePanel* p = made.get();
  Ref<GamePanel> ref(p);
  p->closed.connect([this, ref] {
    // The closed signal of an earlier panel may arrive when a newer one is already current. The
    // comparison keeps that late signal from clearing the newer panel.
    if (_panel == ref.get()) _panel.reset();
  });
  _panel = p;
  root->add(std::move(made));
  sfx("ui_open");
  // Stops the character, which would otherwise keep walking by the last stick vector while the
  // panel is open.
  set_stick_vector({});
}

// The reset makes the panel stop being current at once, even if it takes a while to go away. The
// closing() test keeps close() from being called a second time on a panel already on its way out.
void GameUI::close_panel() {
  if (GamePanel* p = _panel.get(); p && !p->closing()) p->close();
  _panel.reset();
}

GamePanel* GameUI::current_panel() const {
  GamePanel* p = _panel.get();
  return p && !p->closing() ? p : nullptr;
}

bool GameUI::may_open_debug() const {
  return (_s.config && _s.config->is_dev_build()) || _s.ui().tester();
}

bool GameUI::joystick_active() const { return joystick && joystick->is_visible_in_tree() && joystick->is_active(); }

bool GameUI::decor_tap(Vec2 world_point) { return decor && decor->tap(world_point); }

// One press undoes one layer, so with the chat bar and a panel both open it takes two presses to
// close them.
bool GameUI::back() {
  if (chat_shown()) {
    close_chat();
    return true;
  }
  if (current_panel()) {
    close_panel();
    return true;
  }
  if (decor && decor->active) {
    decor->stop();
    return true;
  }
  return false;
}

void GameUI::player_work(double seconds, const std::string& fx) {
  if (PlayerCharacter* p = player()) p->work(seconds, fx);
}

// Without a player the vector is dropped, not kept for a later one.
void GameUI::set_stick_vector(Vec2 v) {
  if (PlayerCharacter* p = player()) p->joystick_vector = v;
}

void GameUI::press_interact() {
  if (PlayerCharacter* p = player()) p->interact_nearest();
}

// Decorating and the stored context both refer to the area being left, so they are ended before
// anything is read from the new one.
void GameUI::on_area_changed(AreaView* a) {
  if (decor && decor->active) decor->stop();
  apply_context(nullptr);
  bool can_decorate = false;
  if (a) {
    const Json& rect = jget(a->def.raw, "placement_rect");
    // The third number of placement_rect decides: zero or more enables the Decorate button. A
    // missing area, a shorter or absent list, or a negative number disables it.
    can_decorate = rect.is_array() && rect.size() >= 3 && rect[2].is_number() && rect[2].get<double>() >= 0;
  }
  if (decorate_btn) decorate_btn->set_disabled(!can_decorate);
  refresh_wallet();
}

void GameUI::toggle_decorating() {
  if (!decor) return;
  if (decor->active) {
    decor->stop();
  } else {
    decor->start(area());
  }
}

bool GameUI::stick_wanted() const {
  return _s.settings && _s.settings->get_text("control_mode") == "joystick" && !WebPlatform::desktop_browser();
}

double GameUI::scale() const { return root ? root->ui_scale() : 1.0; }

// Changing the scale changes the size of root that layout_hud measures with, so a layout has to
// follow. It also runs when the viewport is resized, with the scale itself unchanged.
void GameUI::apply_scale() {
  if (!root) return;
  root->set_ui_scale(_s.settings ? _s.settings->ui_scale() : 1.0);
  queue_hud_layout();
}

void GameUI::apply_collapse() {
  if (bottom_bar) bottom_bar->set_visible(!_collapsed);
  if (emote_btn) emote_btn->set_visible(!_collapsed);
  if (joystick) joystick->set_visible(stick_wanted());
  if (collapse_btn) collapse_btn->set_icon(UIKit::ui_icon(_collapsed ? "expand" : "collapse"));
  queue_hud_layout();
}

// on_setting has no branch for hud_collapsed, so the new state is applied here directly and the
// setting only remembers it for the next HUD.
void GameUI::toggle_collapse() {
  _collapsed = !_collapsed;
  if (_s.settings) _s.settings->set_value("hud_collapsed", _collapsed);
  apply_collapse();
}

void GameUI::on_setting(const std::string& key) {
  if (key == "ui_scale") {
    apply_scale();
  } else if (key == "control_mode") {
    if (joystick) joystick->set_visible(stick_wanted() && !_collapsed);
    queue_hud_layout();
  } else if (key == "high_contrast") {
    UITheme::apply(_s.settings && _s.settings->get_bool("high_contrast"), _s.engine);
  }
}

void GameUI::queue_hud_layout() {
  if (_layout_queued) return;
  _layout_queued = true;
  call_deferred([this] {
    // Cleared before the layout runs, so that a request made during layout_hud queues another pass
    // instead of being lost.
    _layout_queued = false;
    layout_hud();
  });
}

// Places the controls by hand in root's own coordinates, from the corners and the centre.
// layout_now comes first so that the sizes read below are up to date.
void GameUI::layout_hud() {
  if (!root) return;
  root->layout_now();
  const Vec2 size = root->size();
  const float W = size.x, H = size.y;
  auto natural = [](Control* c) { return c->combined_minimum_size(); };
  auto place = [](Control* c, Vec2 at) {
    c->set_position(at);
    c->set_size(c->combined_minimum_size());
  };

  const Vec2 clock = natural(clock_pill);
  place(clock_pill, {std::floor(W / 2 - clock.x / 2), 6});
  // A long partner text on a narrow root would cover the clock: it then goes just below.
  const Vec2 mate = natural(partner_pill);
  // The 44 leaves room for the collapse button, which starts at W - 38.
  const float mate_x = W - mate.x - 44;
  // Uses the clock's position set just above, so the clock must be placed first. Example: W 640
  // and a clock 120 wide put the clock at 260 with its limit at 384. A partner pill 200 wide
  // starts at 396 and stays in the top row; one 220 wide starts at 376 and moves below.
  const bool covers_clock = mate_x < clock_pill->position().x + clock.x + 4;
  place(partner_pill, {mate_x, covers_clock ? 6 + clock.y + 4 : 6});
  place(collapse_btn, {W - 38, 6});

  const Vec2 bar = natural(bottom_bar);
  const Vec2 bar_at{std::floor(W / 2 - bar.x / 2), H - 54};
  place(bottom_bar, bar_at);

  // On a small root the bar reaches under the stick or the buttons at the right: those then
  // stand just above it instead of over it.
  const float bar_top = bar_at.y - 6;
  // Each lift is constant once the terms cancel: 52 at the left and 44 at the right. A 64 pixel
  // Interact button at H - 80 ends at H - 16; lifted by 44 it ends at H - 60, which is 6 above the
  // bar at H - 54.
  float lift_left = 0, lift_right = 0;
  if (bottom_bar->visible()) {
    if (joystick->visible() && bar_at.x < 18 + TouchJoystick::SIZE + 6) lift_left = (H - 8) - bar_top;
    // W - 126 is the left edge of the emote button. With a bar 358 wide, W 640 gives 141 + 358 + 6
    // = 505, under 514, so nothing moves; W 600 gives 485, over 474, and the right group is
    // lifted.
    if (bar_at.x + bar.x + 6 > W - 126) lift_right = (H - 16) - bar_top;
  }
  place(joystick, {18, H - 118 - lift_left});
  place(interact_btn, {W - 78, H - 80 - lift_right});
  prompt_label->set_position({W - 280, H - 100 - lift_right});
  prompt_label->set_size({270, 14});
  place(emote_btn, {W - 126, H - 56 - lift_right});
  const Vec2 hands = natural(hands_btn);
  place(hands_btn, {W - hands.x - 12, H - 136 - lift_right});
  // Placed only while visible, so whatever shows this pill has to queue a layout as well. Its
  // lower edge lies at H - 60, 6 above the bottom bar.
  if (health_pill->visible()) {
    const Vec2 hp = natural(health_pill);
    place(health_pill, {std::floor(W / 2 - hp.x / 2), H - 60 - hp.y});
  }
  place_chat_bar(W, H);
}

// The cast gives null both for no focus and for a focused control of another kind, and both count
// as no text field.
bool GameUI::text_field_focused() const {
  GuiContext* g = GuiContext::of(tree());
  return g && dynamic_cast<TextField*>(g->focus()) != nullptr;
}

// Key repeats are ignored, so holding a key does not reopen a panel or flip decorating on and off.
// While a text field has the focus, letters belong to the text and no shortcut runs.
void GameUI::unhandled_input(const InputEvent& ev) {
  if (ev.type != InputEvent::Type::KeyDown || ev.repeat) return;
  Input* in = tree() ? tree()->input() : nullptr;
  if (!in || text_field_focused() || typing()) return;
  static const std::pair<const char*, const char*> kKeys[] = {
      {"inventory", "inventory"}, {"quests", "quests"}, {"map", "map"}, {"emote", "emotes"}};
  for (const auto& [action, key] : kKeys) {
    if (!in->event_is_action_pressed(ev, action)) continue;
    ev.handled = true;
    open_panel(key);
    return;
  }
  if (in->event_is_action_pressed(ev, "decorate")) {
    ev.handled = true;
    // The key follows the button's disabled state, so it cannot start decorating in an area where
    // on_area_changed turned the button off.
    if (decorate_btn && !decorate_btn->disabled()) toggle_decorating();
  }
}

// The two ticks need dt and run each frame; the rest runs on strides of the frame counter. The
// strides 20, 30 and 120 share multiples, so on frame 120 all three checks fall together. Without
// an engine there is no frame counter and nothing runs.
void GameUI::process(double dt) {
  if (!_s.engine) return;
  const uint64_t frame = _s.engine->frame();
  tick_vitals(dt);
  tick_couple(dt);
  if (frame % HEALTH_EVERY == 0) refresh_health();
  if (frame % BUILDINGS_EVERY == 0) check_buildings();
  if (frame % PROMPT_EVERY == 0) refresh_prompt_text();
}

}  // namespace tw
