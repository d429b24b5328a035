#pragma once
// The port between the game side (world, farming, house, animals, characters) and the rest of
// the program. Game-side code never includes an interface header: it reaches the single
// instances through GameServices and asks the interface (toasts, hints, the HUD, the
// tutorial, the router's session fields) through UiLink. Every UiLink entry has a harmless
// answer of its own, which is what the game gets before the interface exists (or in tests
// that install no interface).
#include <string>

#include "core/json.hpp"
#include "engine/math.hpp"

namespace tw {

class Analytics;
class AreaView;
class Audio;
class Auth;
class Clock;
class Config;
class Engine;
class EngineTextureSource;
class GameData;
class Interactable;
class Net;
class Node;
class Node2D;
class Partner;
class Realtime;
class Scheduler;
class Settings;
class TileFactory;
class World;

// What the game side asks of the interface. The program's implementation forwards to the
// live interface objects; tests override only what they look at.
class UiLink {
 public:
  virtual ~UiLink() = default;

  // --- toasts and keyed hints ---
  virtual void info(const std::string& text, const std::string& icon = "") { (void)text, (void)icon; }
  virtual void success(const std::string& text, const std::string& icon = "") { (void)text, (void)icon; }
  virtual void warn(const std::string& text, const std::string& icon = "") { (void)text, (void)icon; }
  virtual void error(const std::string& text, const std::string& icon = "") { (void)text, (void)icon; }
  // Shown at most once per `every_hours`; answers whether it was shown.
  virtual bool hint(const std::string& key, const std::string& text, const std::string& icon = "",
                    double every_hours = 24.0, bool as_warning = false) {
    (void)key, (void)text, (void)icon, (void)every_hours, (void)as_warning;
    return false;
  }
  // Records the hint as shown now without showing it.
  virtual void mark_hint(const std::string& key) { (void)key; }

  // --- the router's session fields ---
  // The signed-in player's character record (null before one exists).
  virtual Json character() const { return Json(); }
  // What happened while the player was away (an array; empty when nothing).
  virtual Json away_items() const { return Json::array(); }
  virtual void clear_away_items() {}
  // Whether the account is a tester's (the hosted service says so at session start).
  virtual bool tester() const { return false; }

  // --- the HUD, before and after it exists ---
  // Whether a HUD lives now (the back button quits at once without one).
  virtual bool hud_live() const { return false; }
  // The back button inside the world: closes the chat bar, else the open panel, else the
  // decorating mode; false when there was nothing to close.
  virtual bool hud_back() { return false; }
  // Opens an in-game panel by key with its arguments.
  virtual void open(const std::string& key, const Json& args = Json::object()) { (void)key, (void)args; }
  virtual bool modal_open() const { return false; }
  virtual bool decorating() const { return false; }
  virtual bool typing() const { return false; }
  virtual bool injured() const { return false; }
  virtual double energy() const { return 100.0; }
  virtual double food() const { return 100.0; }
  virtual bool joystick_active() const { return false; }
  // A world tap offered to the decorating mode first; true when it took it.
  virtual bool decor_tap(Vec2 world_point) {
    (void)world_point;
    return false;
  }
  // A placed piece used while decorating: its room-object record is picked up for moving.
  virtual void select_existing(const Json& record) { (void)record; }
  virtual void release_hands() {}
  // What the Interact button shows (null: nothing).
  virtual void set_context(Interactable* target) { (void)target; }
  // The world scene loaded another area.
  virtual void on_area_changed(AreaView* area) { (void)area; }
  // What the Interact button offers while resting: "sit", "sleep" or "" (none).
  virtual void set_rest_context(const std::string& kind) { (void)kind; }
  // The celebration of a moment the two shared, with the synergy it gained.
  virtual void couple_moment(const std::string& kind, int64_t synergy_gain) { (void)kind, (void)synergy_gain; }
  // The contrast flag of the applied theme (the day and night tint reads it).
  virtual bool high_contrast() const { return false; }

  // --- the tutorial ---
  virtual void notify_event(const std::string& event) { (void)event; }
  virtual void tutorial_on_area(const std::string& area_key) { (void)area_key; }

  // The world scene's step that adds the HUD and the tutorial under its root.
  virtual void add_hud_and_tutorial(Node* world_root) { (void)world_root; }
};

// The single instances at or below the game side, plus the interface port. The program fills
// one per run; tests fill one freshly. Any pointer may be null where a caller does not need
// it (a test of one view); `ui()` is never null.
struct GameServices {
  Engine* engine = nullptr;
  Scheduler* scheduler = nullptr;
  const Config* config = nullptr;
  Settings* settings = nullptr;
  const GameData* data = nullptr;
  EngineTextureSource* textures = nullptr;
  Clock* clock = nullptr;
  World* world = nullptr;
  Audio* audio = nullptr;
  Analytics* analytics = nullptr;
  Net* net = nullptr;
  Auth* auth = nullptr;
  Realtime* realtime = nullptr;
  Partner* partner = nullptr;
  // The one tile set every area draws with.
  TileFactory* tiles = nullptr;
  UiLink* ui_link = nullptr;

  UiLink& ui() const {
    static UiLink none;
    return ui_link ? *ui_link : none;
  }
};

}  // namespace tw
