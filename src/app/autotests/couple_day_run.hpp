#pragma once
// A couple day on a fresh sandbox: a second program of profile B runs in the same process as
// the partner, on the same sandbox file and the real relay, each driven only by its own
// player's input. They kiss, hold hands and walk through doors together, chat with live
// thought clouds, cook and eat together, nap in one bed, leave a note, and the partner helps a
// starving, exhausted player back up; screenshots of the first program at each milestone.
#include <memory>
#include <string>
#include <vector>

#include "app/autotest.hpp"
#include "core/json.hpp"

namespace tw {

class Engine;
class GameUI;
class WorldRoot;
namespace audio {
class SilentAudioDevice;
}
namespace ui {
class Control;
}

class CoupleDayRun : public Autotest {
 public:
  CoupleDayRun(App& app, std::string scenario);
  ~CoupleDayRun() override;

 protected:
  Task<void> script() override;
  // Steps the partner's program in the same frame as this one.
  void process(double dt) override;

 private:
  // --- the partner's program ---
  bool start_partner();
  // A call of the partner's program, started on its scheduler (a coroutine never takes the
  // call as a temporary argument: g++ 12 destroys such a temporary twice).
  struct Pending {
    std::shared_ptr<Json> out;
    std::shared_ptr<bool> done;
  };
  Pending on_partner(Task<Json> call);
  Task<Json> answer_of(Pending pending, double timeout = 30.0);
  Task<void> partner_click(ui::Control* c);
  Task<void> partner_press(Key k);
  Task<void> partner_type(const std::string& text);
  Task<void> partner_tap_cell(Cell cell);
  bool partner_shows(const std::string& text, bool partial = false) const;
  GameUI* partner_hud() const;
  WorldRoot* partner_root() const;

  // --- this player's side ---
  GameUI* hud() const;
  Task<void> click(ui::Control* c);
  // Opens a panel by its HUD button (the partner pill for "us") on either side.
  Task<bool> open_us(bool partner);
  Task<bool> arrive(WorldRoot* root, const std::string& area, double timeout = 20.0);

  // --- the moments ---
  Task<void> kiss();
  Task<void> hands_through_doors();
  Task<void> cook_and_eat();
  Task<void> hands_to_farm();
  Task<void> chat();
  Task<void> nap();
  Task<void> note();
  Task<void> helped_up();
  bool same_synergy() const;

  std::unique_ptr<audio::SilentAudioDevice> _b_sound;
  std::unique_ptr<Engine> _b_engine;
  std::unique_ptr<App> _b;
  WorldRoot* _root = nullptr;
};

}  // namespace tw
