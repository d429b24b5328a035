#pragma once
// The partner's avatar as something to use: talking and the shared moments open from it.
#include "world/interactable.hpp"

namespace tw {

class RemotePlayer;
struct GameServices;

class PartnerTarget : public Interactable {
 public:
  static constexpr float REACH = 30.0f;

  PartnerTarget(GameServices& services, RemotePlayer& avatar);

  std::string get_prompt() const override;
  std::string get_icon() const override;
  bool can_interact() const override;
  void interact(PlayerCharacter& player) override;

 private:
  GameServices& _s;
  RemotePlayer& _avatar;
};

}  // namespace tw
