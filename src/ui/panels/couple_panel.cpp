/*
 * Shows the couple's synergy and offers the actions for two. build() reads the synergy, the
 * partner's name and whether the partner is near, then uses that one reading for both the texts
 * and the disabled buttons. setup() watches the wallet and the partner's presence so that these
 * are read again when they change. A pressed button closes the panel first and then hands the
 * request to the HUD.
 */
#include "ui/panels/couple_panel.hpp"

#include <cmath>

#include "core/strings.hpp"
#include "core/world.hpp"
#include "multiplayer/partner.hpp"
#include "ui/hud/game_ui.hpp"
#include "ui/panels/panel_tools.hpp"
#include "ui/ui_kit.hpp"
#include "world/game_services.hpp"

namespace tw {

using namespace ui;

CouplePanel::CouplePanel() : GamePanel("CouplePanel") {}

// Nearness decides first and online only picks the wording: away but online asks to stand closer,
// otherwise the partner is called offline.
std::string CouplePanel::reason(const std::string& partner_name, bool online, bool near) {
  if (near) return "";
  return fill(online ? "Stand next to %s first" : "%s is offline", {partner_name});
}

void CouplePanel::setup() {
  title_text = "Us";
  title_icon = "synergy";
  max_size = {500, 300};
  GameServices* s = panel_tools::services(*this);
  if (!s) return;
  if (s->world) watch(s->world->wallet_changed);
  if (s->partner) watch(s->partner->presence_updated);
}

void CouplePanel::build() {
  GameServices* s = panel_tools::services(*this);
  if (!s || !s->world) return;
  const World& w = *s->world;
  const int64_t synergy = jint(w.world(), "synergy", 0);
  const double mult = jnum(w.world(), "reward_mult", 1.0);
  // Rounded because a product such as 1.15 * 100 comes out just below 115 and would be cut to 114.
  auto* top = row(UIKit::ui_icon("synergy"), fill("Couple synergy: %d%%", {synergy}),
                  fill("Rewards from tasks: %d%%. Share moments to keep it full, it fades a little every day.",
                       {int64_t(std::lround(mult * 100.0))}));
  top->set_name("Synergy");
  top->add(panel_tools::bar(double(synergy), 100.0, 100));

  const std::string name = w.partner_name();
  const bool near = GameUI::partner_near();
  const std::string why = reason(name, s->partner && s->partner->online, near);
  Ref<GameUI> hud = ui;
  auto then_close = [this, hud](std::function<void(GameUI&)> act) {
    // The HUD is reached through its own captured Ref, since the panel has already been told to
    // close when the action runs.
    return [this, hud, act] {
      close();
      if (GameUI* h = hud.get()) act(*h);
    };
  };

  auto* kiss = row(UIKit::ui_icon("kiss"), "Kiss", near ? fill("A little kiss. %s has to kiss back.", {name}) : why);
  kiss->set_name("KissRow");
  auto* kiss_btn =
      kiss->add(UIKit::button("Kiss", then_close([](GameUI& h) { h.request_couple("kiss"); }), "PrimaryButton", "kiss"));
  kiss_btn->set_name("Kiss");
  // Disabled under the same condition that puts the reason in the row's text.
  kiss_btn->set_disabled(!near);
  kiss_btn->set_v_size_flags(SizeShrinkCenter);

  auto* hands = row(UIKit::ui_icon("hold_hands"), "Hold hands",
                    near ? "Walk around together, even through doors. Tap Let go (or move firmly) to let go." : why);
  hands->set_name("HandsRow");
  auto* hands_btn = hands->add(UIKit::button(
      "Hold hands", then_close([](GameUI& h) { h.request_couple("hold_hands"); }), "PrimaryButton", "hold_hands"));
  hands_btn->set_name("HoldHands");
  hands_btn->set_disabled(!near);
  hands_btn->set_v_size_flags(SizeShrinkCenter);

  auto* talk = row(UIKit::ui_icon("note"), "Talk", "Your words appear in a thought cloud over your head as you type.");
  talk->set_name("TalkRow");
  // Talking needs no nearness, so this button is never disabled here.
  auto* talk_btn = talk->add(UIKit::button("Talk", then_close([](GameUI& h) { h.open_chat(); }), "", "note"));
  talk_btn->set_name("Talk");
  talk_btn->set_v_size_flags(SizeShrinkCenter);

  // These three rows only explain; they have no button.
  row(UIKit::ui_icon("sleepy"), "Nap together", "Both lie down in the same bed.");
  row(UIKit::ui_icon("eat"), "Eat together", "Sit down with a meal and invite your partner (from the eat menu).");
  row(UIKit::ui_icon("paw"), "Pet the animals together", "Pet the same animal within a few minutes of each other.");
}

}  // namespace tw
