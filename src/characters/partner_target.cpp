/*
 * Makes the partner's avatar something to use: interacting opens the "partner" page, and it
 * refuses while the avatar is hidden. Services and avatar are held by reference, so both must
 * outlive it.
 */
#include "characters/partner_target.hpp"

#include "characters/remote_player.hpp"
#include "core/strings.hpp"
#include "core/world.hpp"
#include "world/game_services.hpp"

namespace tw {

PartnerTarget::PartnerTarget(GameServices& services, RemotePlayer& avatar)
    : Interactable("PartnerTarget"), _s(services), _avatar(avatar) {
  reach = REACH;
  setup_shape({14.0f, 20.0f}, {0.0f, -10.0f});
}

std::string PartnerTarget::get_prompt() const {
  // Without a world, general words stand in for the name.
  return fill("Talk & more with %s", {_s.world ? _s.world->partner_name() : std::string("Your partner")});
}

std::string PartnerTarget::get_icon() const { return "heart"; }

bool PartnerTarget::can_interact() const { return _avatar.visible(); }

void PartnerTarget::interact(PlayerCharacter&) { _s.ui().open("partner"); }

}  // namespace tw
