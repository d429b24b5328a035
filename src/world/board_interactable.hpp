#pragma once
// A board the area data places: an action word, a target and a label become a prompt, an
// icon and a use. Boards keep nothing of their own: every answer comes from the world mirror
// and the clock when it is asked for.
#include <string>

#include "core/json.hpp"
#include "core/task.hpp"
#include "world/interactable.hpp"

namespace tw {

struct GameServices;

class BoardInteractable : public Interactable {
 public:
  static constexpr double ENTER_HINT_HOURS = 12.0;
  static constexpr int64_t DEFAULT_CAN_CAPACITY = 6;

  explicit BoardInteractable(GameServices& services, std::string name = "Board");

  std::string action;
  std::string target;
  std::string label_text;

  // A storm-damaged building with no repair running: the board offers the repair instead.
  bool needs_repair() const;
  bool shop_open() const;
  int64_t can_capacity() const;
  int64_t can_water() const;

  bool shows_prompt() const override;
  std::string get_prompt() const override;
  std::string get_icon() const override;
  void interact(PlayerCharacter& player) override;

 private:
  bool working() const;
  void fetch_water(PlayerCharacter& player);
  void enter();
  static Task<void> run_well(Ref<BoardInteractable> self, Ref<PlayerCharacter> player);
  static Task<void> send_quietly(GameServices* s, std::string action, Json payload);

  GameServices& _s;
};

}  // namespace tw
