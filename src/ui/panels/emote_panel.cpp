/*
 * Builds one centred row with a button for each entry of Partner::EMOTES; a press closes the panel
 * and has the HUD's player show that emote.
 */
#include "ui/panels/emote_panel.hpp"

#include "characters/player_character.hpp"
#include "multiplayer/partner.hpp"
#include "ui/hud/game_ui.hpp"
#include "ui/ui_kit.hpp"

namespace tw {

using namespace ui;

EmotePanel::EmotePanel() : GamePanel("EmotePanel") {}

void EmotePanel::setup() {
  title_text = "Emotes";
  title_icon = "emote";
  max_size = {360, 150};
  scrollable = false;
}

void EmotePanel::build() {
  auto* line = body->add(UIKit::hbox(8));
  line->set_name("Emotes");
  line->set_alignment(BoxAlign::Center);
  Ref<GameUI> hud = ui;
  for (const char* emote : Partner::EMOTES) {
    std::string name = emote;
    std::string tip = name;
    // Upper-cases the first letter, turning "wave" into "Wave". This holds only for names that
    // start with a lower-case ASCII letter.
    tip[0] = char(tip[0] - 'a' + 'A');
    auto* b = line->add(UIKit::icon_button(
        name,
        [this, hud, name] {
          // The HUD and its player are looked up at the press, and without either the panel just
          // closes.
          close();
          if (GameUI* h = hud.get())
            if (PlayerCharacter* p = h->player()) p->emote(name);
        },
        tip, BUTTON_PX));
    b->set_name(tip);
  }
}

}  // namespace tw
