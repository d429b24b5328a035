#pragma once
// The base of the entry screens (title, character creator, world selection, invite, about
// you): a calm animated backdrop and a centred, scrollable column scaled by the player's
// interface size, which each screen fills in its build step.
#include <memory>
#include <string>

#include "core/signal.hpp"
#include "core/task.hpp"
#include "ui/widgets/containers.hpp"
#include "ui/widgets/widgets.hpp"
#include "world/game_services.hpp"

namespace tw {

class CozyBackdrop;
class Router;

class ScreenBase : public ui::Control {
 public:
  ScreenBase(Router& router, std::string name);
  ~ScreenBase() override;

  // The column each screen fills (spacing 10, at least 320 wide).
  ui::VBoxContainer* content = nullptr;
  CozyBackdrop* backdrop = nullptr;
  ui::ScrollContainer* scroller = nullptr;

  // Appends a panel holding a column (spacing 8) to the content (or to `into`); answers the
  // column.
  ui::VBoxContainer* card(ui::Control* into = nullptr);
  Router& router() const { return _router; }
  const GameServices& services() const;

 protected:
  // Fills the content; the base does nothing.
  virtual void build() {}
  void on_ready() override;
  // Runs a task that ends quietly when the screen is gone; `alive()` says so after each wait.
  void run(Task<void> task);
  std::shared_ptr<bool> alive() const { return _alive; }

  ConnectionScope _links;

 private:
  void apply_scale();

  Router& _router;
  ui::ScaledRoot* _scaler = nullptr;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace tw
