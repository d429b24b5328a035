/*
 * Fills the panel's body with a three-column grid of actions toward the partner, then with notes
 * that depend on the partner's state. build takes the partner's nearness, the held hands and the
 * health state once, so the buttons it makes show that moment; setup hands the partner's presence
 * signal to watch. A pressed action closes the panel first and then runs on the HUD, which sends
 * the request or plays the emote.
 */
#include "ui/panels/partner_panel.hpp"

#include <functional>
#include <memory>

#include "characters/player_character.hpp"
#include "core/game_data.hpp"
#include "core/strings.hpp"
#include "core/world.hpp"
#include "multiplayer/partner.hpp"
#include "ui/hud/game_ui.hpp"
#include "ui/panels/panel_tools.hpp"
#include "ui/ui_kit.hpp"
#include "ui/widgets/grid_container.hpp"
#include "world/game_services.hpp"

namespace tw {

using namespace ui;

PartnerPanel::PartnerPanel() : GamePanel("PartnerPanel") {}

void PartnerPanel::setup() {
  GameServices* s = panel_tools::services(*this);
  title_text = s && s->world ? s->world->partner_name() : "Your partner";
  title_icon = "heart";
  max_size = {440, 250};
  if (s && s->partner) watch(s->partner->presence_updated);
}

void PartnerPanel::build() {
  GameServices* s = panel_tools::services(*this);
  if (!s || !s->world) return;
  const World& w = *s->world;
  const std::string name = w.partner_name();
  const bool near = GameUI::partner_near();
  Ref<GameUI> hud = ui;
  const bool hands = hud && hud->holding_hands();

  auto grid = std::make_unique<GridContainer>(3, "Actions");
  grid->set_separation(8, 8);
  GridContainer* g = body->add(std::move(grid));
  auto action = [&](const std::string& text, const std::string& icon, bool primary, bool enabled,
                    std::function<void(GameUI&)> act) {
    // hud and act are captured by copy because both are locals of build and are gone when the
    // button is pressed. The HUD is asked for again through its Ref at that time, so without a HUD
    // a press just closes the panel.
    auto* b = g->add(UIKit::button(
        text,
        [this, hud, act] {
          close();
          if (GameUI* h = hud.get()) act(*h);
        },
        primary ? "PrimaryButton" : "", icon));
    b->set_name(text);
    b->set_custom_minimum_size(BUTTON_SIZE);
    b->set_disabled(!enabled);
  };
  action("Talk", "note", true, true, [](GameUI& h) { h.open_chat(); });
  action("Kiss", "kiss", true, near, [](GameUI& h) { h.request_couple("kiss"); });
  // Letting go doesn't depend on near, so hands can still be released when the partner isn't
  // close; taking them does.
  if (hands) {
    action("Let go", "hold_hands", false, true, [](GameUI& h) { h.release_hands(); });
  } else {
    action("Hold hands", "hold_hands", false, near, [](GameUI& h) { h.request_couple("hold_hands"); });
  }
  for (const char* emote : {"wave", "heart", "laugh"}) {
    std::string e = emote, label = emote;
    // Shifts an ASCII lowercase letter to uppercase: 'w' is 119, minus 97 plus 65 gives 87, 'W'.
    // This holds for a first letter from a to z, so a new emote key must start with one. The key
    // in e stays lowercase.
    label[0] = char(label[0] - 'a' + 'A');
    action(label, e, false, true, [e](GameUI& h) {
      if (PlayerCharacter* p = h.player()) p->emote(e);
    });
  }

  if (GameUI::health_state(w.partner()) == "injured") {
    body->add(UIKit::wrap_label(
                  fill("%s is hurt and can't move. Paying half of your coins gets them back on their feet.", {name}),
                  "SmallLabel", 380))
        ->set_name("HurtText");
    // The cost in the label is the one at build time.
    auto* heal = body->add(UIKit::button(
        fill("Help %s recover (%d coins)", {name, hud ? hud->_heal_cost(false) : int64_t(0)}),
        [this, hud] {
          close();
          if (GameUI* h = hud.get()) h->_heal();
        },
        "PrimaryButton", "heart"));
    heal->set_name("HelpRecover");
  }
  // The same flag disables Kiss and Hold hands above, so this note explains the greyed buttons.
  if (!near)
    body->add(UIKit::wrap_label(fill("Stand right next to %s to kiss or hold hands.", {name}), "SmallLabel", 380))
        ->set_name("StandNear");
  body->add(UIKit::label(
                fill("Couple synergy %d%%. Napping, eating and petting animals together raise it too.",
                     {jint(w.world(), "synergy", 0)}),
                "SmallLabel"))
      ->set_name("SynergyText");
}

}  // namespace tw
