#pragma once
// Notify: the short messages ("toasts") at the top of the screen in four tones, keyed hints
// that show at most once per interval (remembered in the player's settings), and the world's
// activity feed turned into toasts, so each player hears what the partner and the world did.
// It lives for the whole run on its own screen layer and keeps running while the game is
// paused. It is also the gateway's notifier.
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "core/signal.hpp"
#include "engine/scene/node2d.hpp"
#include "networking/net.hpp"
#include "world/game_services.hpp"

namespace tw {

namespace ui {
class Control;
class VBoxContainer;
}  // namespace ui

class Notify : public CanvasLayer, public NetNotifier {
 public:
  static constexpr int LAYER = 90;
  static constexpr size_t MAX_VISIBLE = 3;
  static constexpr double LIFETIME = 3.4;
  static constexpr double FADE_IN = 0.2;
  static constexpr double FADE_OUT = 0.3;
  static constexpr double SHORT_REPEAT_MS = 4000.0;
  static constexpr double LONG_REPEAT_MS = 20000.0;
  static constexpr float COLUMN_WIDTH = 300.0f;
  static constexpr float COLUMN_TOP = 44.0f;

  // What one feed event says: a tone ("info", "success", "warn", or "hint" for a keyed
  // warning hint), its icon and text; `mark` is a hint key to record as shown afterwards.
  // An empty tone says nothing.
  struct FeedToast {
    std::string tone;
    std::string icon;
    std::string text;
    std::string hint_key;
    double hint_hours = 24.0;
    std::string mark;
  };

  // Reads settings (hints), audio (the sound), world and data (the feed) from the services;
  // listens to the world's feed when there is a world.
  explicit Notify(const GameServices& services);
  ~Notify() override;

  void info(const std::string& text, const std::string& icon = "");
  void success(const std::string& text, const std::string& icon = "");
  void warn(const std::string& text, const std::string& icon = "");
  void error(const std::string& text, const std::string& icon = "");
  // Shown (as info, or warn) unless the key was shown less than every_hours ago; answers
  // whether it was shown now. The toast itself still obeys the repeat windows.
  bool hint(const std::string& key, const std::string& text, const std::string& icon = "info",
            double every_hours = 24.0, bool as_warning = false);
  // Records the key as shown now without showing anything.
  void mark_hint(const std::string& key);

  // The feed event's toast (the world's own events are skipped by the handler, not here).
  FeedToast describe_feed(const Json& event) const;
  void on_feed_event(const Json& event);

  // NetNotifier: kind "info", "success", "warning" or "error".
  void toast(const std::string& text, const std::string& kind, const std::string& icon) override;
  void play_sound(const std::string& name) override;

  // Unix seconds on the system clock (hints); the real clock unless set.
  std::function<double()> system_now;

  // The texts on screen, oldest first, and the waiting ones.
  std::vector<std::string> visible_texts() const;
  size_t queued() const { return _queue.size(); }
  ui::Control* column() const;

 protected:
  void on_enter_tree() override;
  void process(double dt) override;

 private:
  struct Pending {
    std::string text, icon;
    Color tint;
    double window_ms;
  };
  struct Shown {
    Ref<ui::Control> panel;
    std::string text;
    double age = 0.0;
  };
  void show(const std::string& text, const std::string& icon, Color tint, double window_ms);
  void place_column();
  double now_ms() const;
  double unix_now() const;

  GameServices _services;
  Ref<ui::VBoxContainer> _column;
  std::map<std::string, double> _recent;
  std::deque<Pending> _queue;
  std::vector<Shown> _shown;
  double _clock = 0.0;
  ConnectionScope _links;
};

}  // namespace tw
