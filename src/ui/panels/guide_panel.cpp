/*
 * Writes the help pages, taking many of their numbers from the game data so that the text follows
 * the configured rules. topics puts together the list of icon, heading and lines, and build passes
 * each entry to _topic, which adds it to the body. Nothing is watched, so the panel does not ask
 * for a rebuild when something in the world changes.
 */
#include "ui/panels/guide_panel.hpp"

#include "core/game_data.hpp"
#include "core/rules/game_rules.hpp"
#include "core/strings.hpp"
#include "ui/panels/panel_tools.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_theme.hpp"
#include "world/game_services.hpp"

namespace tw {

using namespace ui;

GuidePanel::GuidePanel() : GamePanel("GuidePanel") {}

// The second argument of cfg_int stands in when the key is not configured: without settings the
// text speaks of 6 starting plots and a can of 6 waterings. Figures written straight into the
// sentences, such as the closing hours, the 90% happiness or one night in 30, do not follow the
// configuration and must be edited by hand when those rules change.
std::vector<GuidePanel::Topic> GuidePanel::topics(const GameData& gd) {
  const int64_t plots = gd.cfg_int("farm.initial_plots", 6);
  const int64_t can = gd.cfg_int("water.can_capacity", 6);
  const int64_t glass = gd.cfg_int("greenhouse.plots", 10);
  // The flag picks the limit with the Orchard project; the text on fruit trees quotes both.
  const int64_t trees = GameRules::tree_cap(gd, false), orchard = GameRules::tree_cap(gd, true);
  // Minutes become whole hours by integer division: 120 gives 2, but 150 gives 2 as well, and
  // anything under 60 would read as 0 hours. The hunger figure below works the same way, 180
  // giving 3.
  const int64_t energy_h = gd.cfg_int("energy.drain_minutes", 120) / 60;
  const int64_t sleep_s = gd.cfg_int("energy.sleep_seconds", 20);
  const int64_t hunger_h = gd.cfg_int("hunger.empty_minutes", 180) / 60;
  // Already in hours, so it is not divided like the two drain times.
  const int64_t danger_h = gd.cfg_int("health.danger_hours", 8);
  const int64_t kinds = gd.cfg_int("inventory.bag_kinds", 20), per_kind = gd.cfg_int("inventory.bag_per_kind", 2);
  // Entries appear in this order, each with an icon name, a heading and its lines. The values
  // passed to fill must match the placeholders in number and order: the bag line takes kinds
  // first, then the amount per kind. Neighbouring string literals join into one line, so a comma
  // left out between two lines would merge them into a single bullet. A percent sign stands alone
  // in plain lines, but would have to be doubled in one that goes through fill.
  return {
      {"hoe",
       "Growing crops",
       {"Buy seeds at the seed store in town, then till free grass on the farm.",
        fill("You start with %d plots; a bigger field or sawn-off stumps give you more.", {plots}),
        fill("Plant, then water with the can: it holds %d waterings and fills up at the well.", {can}),
        "Rain waters everything at once. A thirsty crop stops growing, wilts (a smaller harvest) and dies when "
        "forgotten for a whole day.",
        "Slow crops take days, but their harvests are big.",
        fill("Each crop grows only in some seasons; the greenhouse's %d plots grow anything at any time.", {glass}),
        "Uproot takes a plant out at any stage."}},
      {"leaf",
       "Fruit trees",
       {"Saplings come from the seed store; plant them on free grass and they fruit again after every harvest.",
        fill("You can keep %d fruit trees, or %d with the Orchard project.", {trees, orchard}),
        "The axe chops old trees, the saw removes stumps (freeing room for a plot), and bushes come out by hand."}},
      {"sell",
       "Selling and money",
       {"Crops, animal products and meals sell at the market.",
        "Coins buy seeds, animals, furniture and couple projects.",
        "Shops and the market close from 21:00 to 6:00 on the game clock; slower things are worth more.",
        "Cozy Stars come from tasks and levels and unlock special things."}},
      {"paw",
       "Animals",
       {"Animals come from the general store. Feeding one starts its next product; they need water too.",
        "Collect products with the basket: an animal at 90% happiness or more gives two.",
        "Pet them when they want a cuddle: it sometimes raises happiness, makes pets fond and stronger, and "
        "petting together gives synergy.",
        "Neglected animals get sick; after four days without care farm animals and unfed pets die.",
        "Without the Fence project they roam the farm. Pick up and Interact carry them.",
        "Close the gate behind you, or they get out and eat the crops.",
        "Animals never come into the house."}},
      {"moon",
       "Keeping them safe",
       {"Some nights a fox comes for the hens.",
        "A well-fed, loved dog guards them; the Fence project and a garden lantern add to the defence.",
        "A strong defence drives the fox off; otherwise it scares the hens, and about one night in 30 it takes one."}},
      {"sleepy",
       "Energy and food",
       {fill("Energy runs out after about %d hours of play; below half you are slower, but you can always reach a "
             "bed.",
             {energy_h}),
        fill("Sleeping for %d seconds fills it up, and being away refills it slowly.", {sleep_s}),
        fill("Hunger empties in about %d hours, and then energy drains faster.", {hunger_h}),
        "Eat while seated; cooked meals give the most.",
        fill("When both run out you have %d hours before you are hurt and cannot move until your partner pays half "
             "the coins (all of them when you play alone).",
             {danger_h})}},
      {"heart",
       "Together",
       {"Walk up to or tap your partner to talk, kiss or hold hands; Let go or a firm move ends holding hands.",
        "Synergy grows with shared moments, fades slowly, and higher synergy gives bigger rewards.",
        "Couple projects add new things to your world."}},
      {"coin",
       "Buildings and upkeep",
       {"The feed mill, workshop, barn and greenhouse cost a few coins each game day.",
        "Pay ahead at the building or the project board; unpaid, they stop.",
        "Workshop crafts take a few hours.",
        "Storms can damage two buildings, which stop until repaired with coins and wood; a repair takes hours."}},
      {"bag",
       "Your bag",
       {fill("Your bag holds %d kinds of things, %d of each; tools, wood and flowers do not count.", {kinds, per_kind}),
        "Make room by selling, cooking, eating or planting; a harvest takes what fits and the rest waits on the "
        "plant (and at the feed mill).",
        "The attic's chest holds anything, and overflow goes there by itself."}},
      {"info",
       "Your account",
       {"Forgot your password? Reset it from the sign-in screen with your e-mail, your world's name and your date "
        "of birth."}},
      {"quest",
       "Tasks and the Life Book",
       {"Tasks give coins and stars; claim them in the goals panel.",
        "The Life Book keeps your memories and chapter goals; decorating mode (the house button) buys and moves "
        "furniture indoors and in the garden."}},
  };
}

void GuidePanel::setup() {
  title_text = "How to play";
  title_icon = "book";
  // Taller than the default because there is much to read, though card_size_for still limits it to
  // the root: one 360 high leaves 340. scrollable keeps its default, so the remaining text is
  // reached by scrolling.
  max_size = {560, 380};
}

void GuidePanel::build() {
  GameServices* s = panel_tools::services(*this);
  // The text cannot be put together without the game data, so the body then stays empty under its
  // header.
  if (!s || !s->data) return;
  // The list is a temporary that lives until the loop ends, so _topic must not keep the reference
  // it is given.
  for (const Topic& t : topics(*s->data)) _topic(t);
}

// The heading row and its lines go straight into the body as siblings, without a container per
// topic, so clearing the body on a refresh removes them all.
void GuidePanel::_topic(const Topic& t) {
  auto* head = body->add(UIKit::hbox(6));
  head->set_name("Topic");
  // Shrinking to the centre keeps the 16 px icon at its own height beside the taller heading
  // instead of stretching it to the row.
  head->add(UIKit::icon(UIKit::ui_icon(t.icon), 16))->set_v_size_flags(SizeShrinkCenter);
  auto* l = head->add(UIKit::label(t.heading));
  l->add_theme_color_override("font_color", UITheme::INK);
  // Each line becomes its own wrapped label behind a bullet. The wrap width of 500 stays below the
  // panel's maximum width of 560, which leaves space for the card's edges.
  for (const std::string& line : t.lines) body->add(UIKit::wrap_label("•  " + line, "SmallLabel", 500));
}

}  // namespace tw
