#pragma once
// The in-game heads-up display: one per world scene, on screen layer 10 above the world. It
// shows the status pills, the meters, the clock, the partner, the bottom bar, the emote and
// Interact buttons and the stick; it hosts the one open in-game panel, chosen by a short key
// from PANELS; it scales everything by the player's interface size; and it answers what the
// world and the player's character ask every frame (is a panel open, is the player
// decorating or typing, is the partner near). Those questions are class-level, so they can
// be asked without holding the HUD: before the first HUD, and after it is freed, they answer
// harmless defaults.
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "core/rules/game_time.hpp"
#include "core/signal.hpp"
#include "engine/scene/node2d.hpp"

namespace tw {

namespace ui {
class Button;
class Control;
class HBoxContainer;
class Label;
class LineEdit;
class PanelContainer;
class ProgressBar;
class ScaledRoot;
class TextureRect;
}  // namespace ui

class AreaView;
class DecorController;
class GamePanel;
class Interactable;
class PlayerCharacter;
class TouchJoystick;
class WorldRoot;
struct GameServices;

class GameUI : public CanvasLayer {
 public:
  static constexpr int LAYER = 10;
  static constexpr float NEAR_PARTNER_PX = 48.0f;
  // The frame counter's strides of the periodic work.
  static constexpr uint64_t BUILDINGS_EVERY = 120;
  static constexpr uint64_t PROMPT_EVERY = 30;
  static constexpr double BUILDING_HINT_HOURS = 12.0;
  static constexpr uint64_t METERS_EVERY = 30;
  static constexpr uint64_t HEALTH_EVERY = 20;

  // --- the panel registry ---
  using PanelFactory = std::function<std::unique_ptr<GamePanel>()>;
  struct PanelEntry {
    std::string key;
    std::string panel;  // the class name
    PanelFactory make;  // none until the panel exists
  };
  // All 27 keys in their fixed order.
  static const std::vector<PanelEntry>& PANELS();
  static bool is_panel_key(const std::string& key);
  // Sets the factory of a listed key and answers the one it had (an unlisted key changes
  // nothing and answers none).
  static PanelFactory register_panel(const std::string& key, PanelFactory make);

  // The live HUD; set when a HUD starts and never cleared, so callers check it is alive.
  static inline Ref<GameUI> instance;

  // --- class-level operations, each with its answer while there is no HUD ---
  static void open(const std::string& key, const Json& args = Json::object());  // nothing
  static bool modal_open();                                                     // false
  static bool decorating();                                                     // false
  static bool typing();                                                         // false
  static bool partner_near();                                                   // false
  static double energy();                                                       // 100
  static double food();                                                         // 100
  static bool injured();                                                        // false
  // "injured", "danger" or "ok" for a member record; reads only the record. Without one, the
  // live HUD's own record ("ok" without a HUD).
  static std::string health_state(const Json& member = Json());
  // The decorating mode's controller (none until that mode exists).
  static DecorController* decor_controller();
  static void set_context(Interactable* target);  // nothing

  explicit GameUI(GameServices& services);
  ~GameUI() override;

  GameServices& services() const { return _s; }
  // The world scene root (may be missing); its area and player are read through it.
  Ref<WorldRoot> world_root;
  AreaView* area() const;
  PlayerCharacter* player() const;

  // --- the elements (built at the start) ---
  ui::ScaledRoot* root = nullptr;
  ui::Control* hud = nullptr;
  ui::PanelContainer* wallet_pill = nullptr;
  ui::Label* coins_label = nullptr;
  ui::Label* stars_label = nullptr;
  ui::TextureRect* sync_icon = nullptr;
  ui::PanelContainer* water_pill = nullptr;
  ui::Label* water_label = nullptr;
  ui::PanelContainer* energy_pill = nullptr;
  ui::ProgressBar* energy_bar = nullptr;
  ui::Label* energy_label = nullptr;
  ui::PanelContainer* food_pill = nullptr;
  ui::ProgressBar* food_bar = nullptr;
  ui::Label* food_label = nullptr;
  ui::PanelContainer* health_pill = nullptr;
  ui::Label* health_label = nullptr;
  ui::Button* heal_btn = nullptr;
  ui::PanelContainer* clock_pill = nullptr;
  ui::TextureRect* weather_icon = nullptr;
  ui::Label* clock_label = nullptr;
  ui::Label* season_label = nullptr;
  ui::PanelContainer* partner_pill = nullptr;
  ui::TextureRect* partner_icon = nullptr;
  ui::Label* partner_label = nullptr;
  ui::TextureRect* synergy_icon = nullptr;
  ui::Label* synergy_label = nullptr;
  ui::Button* collapse_btn = nullptr;
  TouchJoystick* joystick = nullptr;
  ui::HBoxContainer* bottom_bar = nullptr;
  ui::Button* decorate_btn = nullptr;
  ui::Label* quest_badge = nullptr;
  ui::Button* emote_btn = nullptr;
  ui::Button* interact_btn = nullptr;
  ui::Button* hands_btn = nullptr;
  ui::Label* prompt_label = nullptr;
  // The decorating mode (made at the start).
  DecorController* decor = nullptr;

  // --- operations on the HUD ---
  void open_panel(const std::string& key, const Json& args = Json::object());
  void close_panel();
  GamePanel* current_panel() const;
  bool joystick_active() const;
  // After each area load of the world scene.
  void on_area_changed(AreaView* area);
  // A world tap offered to the decorating mode; true when it took it.
  bool decor_tap(Vec2 world_point);
  // "sit", "sleep" or "" (none); applies the stored context again.
  void set_rest_context(const std::string& kind);
  const std::string& rest_context() const { return _rest_context; }
  Interactable* context() const;
  // The phone's back button inside the world: closes the chat bar, else the open panel,
  // else the decorating mode; false when nothing was open.
  bool back();
  // The timed work of a panel's task, done by the player's character when there is one.
  void player_work(double seconds, const std::string& fx);
  bool collapsed() const { return _collapsed; }
  // The stick is wanted in the "joystick" control mode outside a desktop browser.
  bool stick_wanted() const;
  // The scale applied to root.
  double scale() const;
  // Runs the layout at the end of the frame (once, however often it is asked for).
  void queue_hud_layout();
  void layout_hud();

  // --- the status content ---
  void refresh_wallet();
  void refresh_clock(const GameTime& time);
  void refresh_partner();
  void refresh_badges();
  void refresh_meters();
  void refresh_prompt_text();
  void check_buildings();
  const std::set<std::string>& stopped_seen() const { return _stopped_seen; }

  // --- the vitals loop (game_ui_vitals.cpp) ---
  // Takes the own member record's energy and food when their time stamps are newer.
  void _sync_energy();
  // Whole coins a recovery costs, solo or paid by the partner.
  int64_t _heal_cost(bool solo) const;
  void _heal();
  void refresh_health();
  double energy_reported() const { return _energy_reported; }
  double food_reported() const { return _food_reported; }

  // --- couple moments, co-op prompts, holding hands and the chat bar (game_ui_couple.cpp) ---
  static constexpr double PROMPT_SECONDS = 14.0;
  static constexpr double CHAT_SEND_SECONDS = 0.15;
  static constexpr double HANDS_APART_SECONDS = 3.0;
  // One co-op prompt at a time: a newer one replaces the one on screen.
  void show_prompt(const std::string& text, const std::string& button, std::function<void()> accept,
                   double seconds = PROMPT_SECONDS);
  ui::PanelContainer* prompt() const;
  void couple_moment(const std::string& kind, int64_t synergy_gain);
  static std::string moment_name(const std::string& kind);
  // Not awaited by its callers.
  void request_couple(const std::string& kind);
  void release_hands();
  bool holding_hands() const;
  bool hands_lead() const { return _hands_lead; }
  // Leading and following (the follower flag is the player character's).
  void set_hands(bool lead, bool follow);
  void open_chat();
  void close_chat();
  bool chat_shown() const;
  ui::PanelContainer* chat_bar = nullptr;
  ui::LineEdit* chat_edit() const { return _chat_edit; }

 protected:
  void on_ready() override;
  void on_exit_tree() override;
  void process(double dt) override;
  void unhandled_input(const InputEvent& ev) override;

 private:
  void build_top();
  void build_bottom();
  void connect_signals();
  void apply_scale();
  void apply_collapse();
  void toggle_collapse();
  void on_setting(const std::string& key);
  void toggle_decorating();
  void press_interact();
  void apply_context(Interactable* target);
  void set_stick_vector(Vec2 v);
  void on_coop_ping(const std::string& kind, const Json& payload);
  void tick_couple(double dt);
  void build_chat_bar();
  void send_chat();
  void place_chat_bar(float W, float H);
  bool text_field_focused() const;
  bool may_open_debug() const;
  ui::PanelContainer* pill(ui::Control* parent, const std::string& name);
  ui::PanelContainer* meter_pill(const std::string& name, Vec2 at, const std::string& icon,
                                 const std::string& tooltip, ui::ProgressBar*& bar, ui::Label*& value);

  GameServices& _s;
  Ref<GamePanel> _panel;
  Ref<Interactable> _context;
  bool _collapsed = false;
  std::string _rest_context;
  void connect_vitals();
  void tick_vitals(double dt);
  void send_rested();
  double _energy = 100.0;
  double _food = 100.0;
  double _energy_reported = 100.0;
  double _food_reported = 100.0;
  double _energy_server_at = -1.0;
  double _food_server_at = -1.0;
  double _energy_report_t = 0.0;
  double _sleep_t = 0.0;
  bool _rested_sent = false;
  std::string _health_seen;
  bool _partner_hurt_seen = false;
  std::set<std::string> _stopped_seen;
  bool _layout_queued = false;
  Ref<ui::PanelContainer> _prompt;
  bool _hands_lead = false;
  double _hands_apart_t = 0.0;
  ui::LineEdit* _chat_edit = nullptr;
  std::string _chat_sent;
  bool _chat_live = false;  // a live text went out since the last final one
  double _chat_timer = 0.0;
  int _kb_h = 0;
  ConnectionScope _links;
};

}  // namespace tw
