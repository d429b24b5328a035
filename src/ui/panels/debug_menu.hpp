#pragma once
// The developer and tester tools: buttons that send the operations of the game action
// "debug", move the player between areas, and in development builds drop the connection for
// a while, fetch the whole world again, restart the tutorial and reset the world. The HUD
// opens it only in a development build or for a tester account.
#include <string>

#include "core/json.hpp"
#include "core/signal.hpp"
#include "core/task.hpp"
#include "ui/panels/game_panel.hpp"

namespace tw {

struct GameServices;

class DebugMenu : public GamePanel {
 public:
  static constexpr Vec2 MAX_SIZE{680, 360};
  static constexpr double DISCONNECT_SECONDS = 10.0;
  static constexpr float BUTTON_MIN_HEIGHT = 36.0f;
  static constexpr int FLOW_GAP = 4;
  static constexpr const char* UNLOCKED_TEXT = "Unlocked %d things, and every task is ready to claim.";

  DebugMenu();

  // Sends one operation with its extra keys; answers whether it succeeded. Quiet: no toast of
  // its own and no failure toast from the gateway.
  static Task<bool> send(Ref<DebugMenu> panel, GameServices* s, std::string op, Json extra, bool quiet);

  bool busy() const { return _busy; }

 protected:
  void setup() override;
  void build() override;

 private:
  // A heading in upper case and a wrapping flow for the row's buttons.
  ui::FlowContainer* add_row(const std::string& label);
  void add_button(ui::FlowContainer* row, const std::string& label, std::function<void()> on_press);
  void fire(const std::string& op, Json extra = Json::object(), bool quiet = false);

  void max_out();
  void unlock_everything();
  void simulate_disconnect();
  void replay_tutorial();
  void teleport(const std::string& area);

  static Task<void> run_max_out(Ref<DebugMenu> panel, GameServices* s);
  static Task<void> run_unlock_everything(Ref<DebugMenu> panel, GameServices* s);

  // What the optional rows list, as shown; a refresh only when it changes.
  std::string content_key() const;
  void refresh_if_changed();

  bool _busy = false;
  std::string _shown;
  ConnectionScope _links;
};

}  // namespace tw
