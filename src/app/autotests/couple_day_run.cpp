/*
 * Runs two whole programs in one process on one sandbox, this player Wren and a partner Bo, and
 * plays a couple's shared moments between them. The partner is a second App on its own Engine:
 * process steps it, and its input is pushed straight into that engine. Its entry requests run on
 * its own scheduler through on_partner and are waited for with answer_of. The moments act on one
 * side and wait, with a timeout, for the effect on the other's screen or mirror. They share one
 * world and the players' positions, so they must keep the order script gives them.
 */
#include "app/autotests/couple_day_run.hpp"

#include <cmath>
#include <memory>
#include <vector>

#include <unistd.h>

#include "app/app.hpp"
#include "auth/auth.hpp"
#include "characters/player_character.hpp"
#include "characters/remote_player.hpp"
#include "characters/thought_bubble.hpp"
#include "core/log.hpp"
#include "core/world.hpp"
#include "engine/audio/audio_device.hpp"
#include "engine/engine.hpp"
#include "multiplayer/partner.hpp"
#include "networking/net.hpp"
#include "networking/realtime.hpp"
#include "networking/relay_socket.hpp"
#include "ui/hud/game_ui.hpp"
#include "ui/interface_link.hpp"
#include "ui/panels/game_panel.hpp"
#include "ui/router.hpp"
#include "ui/widgets/button.hpp"
#include "ui/widgets/line_edit.hpp"
#include "world/area_view.hpp"
#include "world/interactable.hpp"
#include "world/world_root.hpp"

namespace tw {

namespace {

// The answer is written before done is set, so a waiter that sees done finds it in place. The
// pointers are taken by value and share ownership, so a call that ends after its waiter has given
// up still has somewhere to write.
Task<void> finish_into(Task<Json> call, std::shared_ptr<Json> out, std::shared_ptr<bool> done) {
  *out = co_await call;
  *done = true;
}

// Searches depth first and takes the first button whose node name or text matches. A hidden button
// is passed over, though its children are still searched. Where a text such as "Cook" or "Eat" may
// repeat, the caller passes a smaller subtree as the root. A null root gives null, so the result
// of a failed lookup can be handed straight in.
ui::Button* find_button(Node* n, const std::string& name) {
  if (!n) return nullptr;
  if (auto* b = dynamic_cast<ui::Button*>(n); b && (n->name() == name || b->text() == name) && b->is_visible_in_tree())
    return b;
  for (const auto& c : n->children())
    if (ui::Button* b = find_button(c.get(), name)) return b;
  return nullptr;
}

// Null both for a missing HUD and for no open panel, so a wait needs only one test.
GamePanel* panel_of(GameUI* h) { return h ? h->current_panel() : nullptr; }

// The words over the other player's avatar as the given scene shows them: with partner_root() it
// is what Bo sees over Wren, with _root what Wren sees over Bo. A hidden cloud gives an empty
// string even if it still holds text.
std::string partner_thought(WorldRoot* root) {
  RemotePlayer* avatar = root ? root->avatar() : nullptr;
  ThoughtBubble* t = avatar ? avatar->thought() : nullptr;
  return t && t->visible() ? t->shown_text() : std::string();
}

// A relay base whose four profile ports are free now, so other programs playing the sandbox
// on this machine (other scripted runs) neither take the ports nor hear these two.
int free_relay_base(const App& app) {
  RelayFactory make = make_relay_factory(relay_key_path(app.user_data_dir(), app.config().sandbox()));
  // Without a factory no port can be tried. The 0 returned here, and after 64 failed attempts,
  // tells start_partner to keep the port already set.
  if (!make) return 0;
  for (int attempt = 0; attempt < 64; ++attempt) {
    // Bases run from 20000 to 29996 in steps of four, so two different bases never share a port.
    // The process id spreads parallel runs: id 1000 gives 31000 % 2500 = 1000 and base 24000, and
    // its second attempt gives 38919 % 2500 = 1419 and base 25676.
    const int base = 20000 + int((::getpid() * 31 + attempt * 7919) % 2500) * 4;
    bool free = true;
    std::vector<std::unique_ptr<RelaySocket>> held;
    for (int i = 0; i < 4 && free; ++i) {
      // Each socket stays in held while the next port is tried, so the four are known to be free
      // at the same time. They are released together when the attempt ends, before the two
      // programs open the ports themselves.
      held.push_back(make());
      // A socket that could not be made counts as a taken port and ends this attempt.
      free = held.back() && held.back()->open(base + i);
    }
    if (free) return base;
  }
  return 0;
}

}  // namespace

CoupleDayRun::CoupleDayRun(App& a, std::string scenario) : Autotest(a, std::move(scenario)) {}

CoupleDayRun::~CoupleDayRun() {
  // The partner's nodes hold its services: its program goes before its engine.
  _b.reset();
  // _b_sound is left to the members' own destruction, which comes after this body, so the App is
  // gone before its sound device too.
  _b_engine.reset();
}

// ------------------------------------------------------------------ the partner's program

bool CoupleDayRun::start_partner() {
  // The sound device and the engine are made first because the App takes both by reference and
  // must not outlive them.
  _b_sound = std::make_unique<audio::SilentAudioDevice>();
  // One texture cache for both: the theme's font and the pictures live in it.
  _b_engine = std::make_unique<Engine>(&app.engine().textures());
  _b_engine->set_viewport_size(app.engine().viewport_size());
  AppOptions opts;
  opts.config = ConfigInput::from_process();
  opts.config.dev_build = app.config().is_dev_build();
  // The two programs share a user data directory, so the partner gets a profile of its own. The
  // sandbox must be the same one, or the invite code would lead nowhere.
  opts.config.args = {"--profile=B", "--sandbox=" + app.config().sandbox()};
  opts.user_data_dir = app.user_data_dir();
  // Both programs need the same base to hear each other, so this player's realtime is moved first
  // and the partner's option is then read back from it. When no free base is found, both use the
  // one this player already had.
  if (const int base = free_relay_base(app); base > 0) app.realtime().udp_base_port = base;
  opts.relay_base_port = app.realtime().udp_base_port;
  _b = std::make_unique<App>(*_b_engine, *_b_sound, std::move(opts));
  return _b->start();
}

// Drives the partner's program while the script waits. Without it the partner's scheduler would
// not run and the input pushed into its engine would not be handled, so each wait on the partner
// would time out. It does nothing before start_partner or once the partner has finished.
void CoupleDayRun::process(double dt) {
  if (_b && !_b->finished()) _b->frame(dt);
}

CoupleDayRun::Pending CoupleDayRun::on_partner(Task<Json> call) {
  // Run on the partner's scheduler; this script waits on its own frames meanwhile.
  Pending p{std::make_shared<Json>(), std::make_shared<bool>(false)};
  _b->scheduler().spawn(finish_into(std::move(call), p.out, p.done));
  return p;
}

// Turns a timeout into an ordinary failed answer, with ok false and the error "timeout", so
// callers need to test only ok.
Task<Json> CoupleDayRun::answer_of(Pending p, double timeout) {
  std::shared_ptr<Json> out = p.out;
  // A local of the coroutine lives as long as the wait does, so the test below may hold it by
  // reference.
  std::shared_ptr<bool> done = p.done;
  // By reference: g++ 12 destroys a temporary's captured copies twice.
  const bool answered = co_await until([&done] { return *done; }, timeout);
  Json answer = Json::object();
  if (answered) {
    answer = *out;
  } else {
    answer["ok"] = false;
    answer["error"] = "timeout";
  }
  co_return answer;
}

// Plays a mouse click on the partner's screen: the move puts the pointer on the control first, and
// press and release fall in different frames. The centre is read once at the start and c is not
// touched after the first wait, since the click may take the control off the screen.
Task<void> CoupleDayRun::partner_click(ui::Control* c) {
  if (!c || !_b_engine) co_return;
  const Vec2 p = c->global_rect().center();
  _b_engine->push_input(InputEvent::mouse(InputEvent::Type::MouseMove, p, MouseButton::None));
  _b_engine->push_input(InputEvent::mouse(InputEvent::Type::MouseDown, p, MouseButton::Left));
  co_await frames(1);
  _b_engine->push_input(InputEvent::mouse(InputEvent::Type::MouseUp, p, MouseButton::Left));
  co_await frames(2);
}

// Holds the key down for two frames before letting go. The engine is used without a test, so
// start_partner must have run.
Task<void> CoupleDayRun::partner_press(Key k) {
  _b_engine->push_input(InputEvent::key_down(k));
  co_await frames(2);
  _b_engine->push_input(InputEvent::key_up(k));
  co_await frames(1);
}

// The whole text goes in as a single input event, so the field meant to take it must already be
// open.
Task<void> CoupleDayRun::partner_type(const std::string& text) {
  _b_engine->push_input(InputEvent::text_input(text));
  co_await frames(1);
}

bool CoupleDayRun::partner_shows(const std::string& text, bool partial) const {
  return _b_engine && visible_text_in(_b_engine->root(), text, partial) != nullptr;
}

// Looked up on each call rather than kept, and null while the partner has no HUD; the waits
// therefore test it again on each frame.
GameUI* CoupleDayRun::partner_hud() const { return _b ? _b->ui_link().hud.get() : nullptr; }

WorldRoot* CoupleDayRun::partner_root() const {
  GameUI* h = partner_hud();
  return h ? h->world_root.get() : nullptr;
}

// ------------------------------------------------------------------ this player's side

GameUI* CoupleDayRun::hud() const { return app.ui_link().hud.get(); }

// Does nothing for null, so a button that was not found shows up as a failure of the wait that
// follows the click.
Task<void> CoupleDayRun::click(ui::Control* c) {
  if (c) co_await click_at(c->global_rect().center());
}

Task<bool> CoupleDayRun::open_us(bool partner) {
  GameUI* h = partner ? partner_hud() : hud();
  if (!h) co_return false;
  // The click goes to the centre of the pill's rectangle, so the HUD is laid out first to bring
  // that rectangle up to date.
  h->layout_hud();
  if (partner) {
    co_await partner_click(h->partner_pill);
  } else {
    co_await click(h->partner_pill);
  }
  // The HUD is asked for anew on each frame instead of using h. Any other open panel does not
  // count, so a wrong one ends in a timeout and false.
  co_return co_await until([this, partner] {
    GamePanel* p = panel_of(partner ? partner_hud() : hud());
    return p && p->name() == "CouplePanel";
  }, 5.0);
}

Task<bool> CoupleDayRun::arrive(WorldRoot* root, const std::string& key, double timeout) {
  // The root may be null, as partner_root() can give; the test then stays false and the wait runs
  // out as a failure.
  Ref<WorldRoot> keep(root);
  const bool ok =
      co_await until([&keep, &key] { return keep && keep->area() && keep->area()->key == key && !keep->travelling(); },
                     timeout);
  co_await seconds(0.4);
  co_return ok;
}

// Compares the mirrors of the two programs. Zero does not count as agreement, so 0 and 0 is false
// while 12 and 12 is true; this keeps two mirrors that have both received nothing from passing.
bool CoupleDayRun::same_synergy() const {
  const int64_t mine = jint(app.world().world(), "synergy", 0);
  return mine > 0 && _b && mine == jint(_b->world().world(), "synergy", 0);
}

// ------------------------------------------------------------------ the moments

Task<void> CoupleDayRun::kiss() {
  // A step aside, so the two stand face to face.
  const std::vector<Key> left{Key::Left};
  co_await hold(left, 0.25);
  co_await seconds(0.5);
  check(GameUI::partner_near(), "a step aside, the partner is still right next to the player");
  if (!check(co_await open_us(false), "the partner pill opens the couple panel")) co_return;
  check(shows("Couple synergy: ", true), "the couple panel shows the synergy");
  co_await click(find_button(panel_of(hud()), "Kiss"));
  bool ok = co_await until([this] { return partner_hud() && partner_hud()->prompt(); }, 10.0);
  check(ok && partner_shows("Wren wants a kiss"), "the partner is asked \"Wren wants a kiss\"");
  check(shows("Waiting for Bo...", true), "the asker waits for Bo");
  // The click below needs the prompt. Leaving here ends only this moment, as script goes on to the
  // next one whatever came of it.
  if (!ok) co_return;
  co_await partner_click(find_button(partner_hud()->prompt(), "Accept"));
  // The amount after the plus sign is not fixed, so only a part of the text is matched.
  ok = co_await until([this] { return partner_shows("A little kiss  +", true); }, 10.0);
  check(ok, "the one who kissed back sees \"A little kiss\" with the synergy gained");
  ok = co_await until([this] { return shows("A little kiss"); }, 10.0);
  check(ok, "the asker sees \"A little kiss\"");
  co_await seconds(0.4);
  shot("kiss");
  check(co_await until([this] { return same_synergy(); }, 15.0), "both mirrors show the same synergy after the kiss");
  // The kiss pose holds both still a moment longer.
  co_await seconds(3.0);
}

Task<void> CoupleDayRun::hands_through_doors() {
  if (!check(co_await open_us(false), "the couple panel opens again")) co_return;
  co_await click(find_button(panel_of(hud()), "HoldHands"));
  bool ok = co_await until([this] { return partner_shows("Wren wants to hold your hand"); }, 10.0);
  check(ok, "the partner is asked \"Wren wants to hold your hand\"");
  if (!ok) co_return;
  co_await partner_click(find_button(partner_hud()->prompt(), "Take their hand"));
  // Both ends are checked, the lead in Wren's HUD and the follow on Bo's player, since either
  // alone would mean that only one program knows of the held hands.
  ok = co_await until([this] {
    GameUI* b = partner_hud();
    return hud() && hud()->hands_lead() && b && b->player() && b->player()->hand_follow;
  }, 10.0);
  check(ok, "the asker leads and the partner follows by the hand");
  check(co_await until([this] { return shows("Let go"); }, 3.0), "the asker's HUD offers \"Let go\"");
  check(co_await until([this] { return same_synergy(); }, 15.0), "both mirrors show the same synergy after holding hands");

  // Through the bedroom door: the follower's program takes the partner along.
  co_await walk_by_keys(_root, {5, 9}, 20.0, true);
  ok = co_await arrive(_root, "kitchen");
  check(ok, "the bedroom door leads to the kitchen");
  // Bo has had no input since taking the hand, so reaching the kitchen here comes from being led.
  ok = co_await arrive(partner_root(), "kitchen", 10.0);
  check(ok, "the partner, held by the hand, comes along into the kitchen");
  check(hud() && hud()->holding_hands(), "they still hold hands in the kitchen");
  // Round the table and chairs to the way out.
  co_await walk_by_keys(_root, {9, 4}, 10.0, false);
  co_await walk_by_keys(_root, {9, 8}, 10.0, true);
  co_await seconds(1.0);
  shot("hands_in_kitchen");

  // Letting go by the button: the partner is told.
  co_await click(hud() ? hud()->hands_btn : nullptr);
  ok = co_await until([this] { return partner_shows("Wren let go of your hand.", true); }, 10.0);
  check(ok, "the partner is told \"Wren let go of your hand.\"");
  // Looked at once without a wait, as the partner has already been told by now. The partner's own
  // state is given more time below.
  check(hud() && !hud()->holding_hands(), "the asker no longer holds hands");
  check(co_await until([this] { return partner_hud() && !partner_hud()->holding_hands(); }, 5.0),
        "the partner no longer holds hands");
}

Task<void> CoupleDayRun::hands_to_farm() {
  // Hand in hand again, from the partner panel this time.
  bool ok = co_await until([this] { return GameUI::partner_near(); }, 10.0);
  check(ok, "the partner is right next to Wren again");
  if (!check(co_await open_us(false), "the couple panel opens for the hands again")) co_return;
  co_await click(find_button(panel_of(hud()), "HoldHands"));
  // Any prompt will do here; its wording was checked the first time, in hands_through_doors.
  ok = co_await until([this] { return partner_hud() && partner_hud()->prompt(); }, 10.0);
  if (!check(ok, "the partner is asked again")) co_return;
  co_await partner_click(find_button(partner_hud()->prompt(), "Take their hand"));
  ok = co_await until([this] { return hud()->hands_lead() && partner_hud()->player()->hand_follow; }, 10.0);
  check(ok, "they hold hands again");
  // Three legs: down column 9 to row 8, along that row to column 6, then one step down onto the
  // exit. Going straight for the exit could run into the table and chairs.
  co_await walk_by_keys(_root, {9, 8}, 10.0, true);
  co_await walk_by_keys(_root, {6, 8}, 10.0, false);
  co_await walk_by_keys(_root, {6, 9}, 10.0, true);
  ok = co_await arrive(_root, "farm");
  check(ok, "the kitchen door leads to the farm");
  ok = co_await arrive(partner_root(), "farm", 10.0);
  check(ok, "the partner comes along to the farm");
  // Down the path together, clear of the buttons at the sides.
  co_await walk_by_keys(_root, {12, 11}, 15.0, true);
  co_await seconds(1.0);
  shot("hands_on_farm");
  co_await click(hud() ? hud()->hands_btn : nullptr);
  check(co_await until([this] { return partner_hud() && !partner_hud()->holding_hands(); }, 5.0),
        "they let go on the farm");
}

// A touch, down and up at the same point, a frame apart. The point comes from the partner's own
// engine, because its view follows Bo and need not match this player's.
Task<void> CoupleDayRun::partner_tap_cell(Cell cell) {
  const Vec2 at = _b_engine->world_to_screen(AreaView::tile_to_world(cell));
  _b_engine->push_input(InputEvent::touch(InputEvent::Type::TouchDown, 0, at));
  co_await frames(1);
  _b_engine->push_input(InputEvent::touch(InputEvent::Type::TouchUp, 0, at));
  co_await frames(2);
}

Task<void> CoupleDayRun::cook_and_eat() {
  // Two turnips from the developer tool, for a soup.
  Json give = Json::object();
  give["op"] = "give_item";
  give["item"] = "turnip";
  give["qty"] = 2;
  Json given = co_await app.net().action("debug", give, true);
  check(jbool(given, "ok"), "the developer tool gives two turnips");
  // Cells count within the loaded area: {1, 3} is the stove here and the bed in nap, so this
  // moment must run in the kitchen, where hands_through_doors leaves both players.
  co_await tap_at(app.engine().world_to_screen(AreaView::tile_to_world({1, 3})));
  bool ok = co_await until([this] { return panel_of(hud()) && panel_of(hud())->name() == "CookingPanel"; }, 15.0);
  if (!check(ok, "the stove opens the cooking panel")) co_return;
  Node* soup = panel_of(hud())->body->find_child("Recipe_turnip_soup");
  // Searched within the recipe's own node, as other recipes can have a "Cook" button too. A recipe
  // that is not listed gives null, and the check below reports it.
  ui::Button* cook = find_button(soup, "Cook");
  // find_button returns disabled buttons as well, so this is asked before the click; otherwise
  // missing turnips would only show later as a timeout.
  if (!check(cook && !cook->disabled(), "Turnip Soup can be cooked")) co_return;
  co_await click(cook);
  ok = co_await until([this] { return partner_shows("Wren started cooking Turnip Soup"); }, 10.0);
  check(ok, "the partner is asked \"Wren started cooking Turnip Soup\"");
  if (!ok) co_return;
  co_await partner_click(find_button(partner_hud()->prompt(), "Cook together"));
  ok = co_await until([this] { return partner_shows("Cooking together! +15% bonus"); }, 10.0);
  check(ok, "the partner joins: \"Cooking together! +15% bonus\"");
  // Reads Wren's jobs and not a text on the screen, so it proves that Bo's answer has reached the
  // asker's program.
  ok = co_await until([this] {
    for (const Json& j : app.world().cooking_jobs())
      if (jbool(j, "coop")) return true;
    return false;
  }, 10.0);
  check(ok, "the soup is a co-op job in Wren's mirror");
  // The next tap is meant for the stove in the world, so the panel is given time to close.
  co_await until([this] { return !panel_of(hud()); }, 5.0);
  // The soup's time passes by the developer tool.
  Json later = Json::object();
  later["op"] = "advance_time";
  later["seconds"] = 300;
  check(jbool(co_await app.net().action("debug", later, true), "ok"), "the developer tool lets the soup cook");
  // The whole state is fetched after the jump in time, so that the job in the mirror is as far
  // along as the server's.
  Json again = co_await app.net().get_world_state();
  app.world().apply_full(jget(again, "state"));
  co_await tap_at(app.engine().world_to_screen(AreaView::tile_to_world({1, 3})));
  ok = co_await until([this] { return panel_of(hud()) && find_button(panel_of(hud()), "Collect"); }, 15.0);
  if (!check(ok, "the soup is ready to collect")) co_return;
  co_await click(find_button(panel_of(hud()), "Collect"));
  ok = co_await until([this] { return app.world().qty("turnip_soup") >= 1; }, 10.0);
  check(ok, "the soup is in the couple's bag");
  co_await until([this] { return !panel_of(hud()); }, 5.0);
  // Both sit at the table and eat.
  co_await tap_at(app.engine().world_to_screen(AreaView::tile_to_world({4, 5})));
  ok = co_await until([this] { return hud()->player()->is_resting() == "sit"; }, 15.0);
  check(ok, "Wren sits down at the table");
  co_await partner_tap_cell({7, 6});
  ok = co_await until([this] { return partner_hud()->player()->is_resting() == "sit"; }, 15.0);
  check(ok, "Bo sits down at the table");
  // The same key that uses things in the world opens the eat panel for a seated player, so both
  // must be sitting before it is pressed.
  co_await press(Key::E);
  ok = co_await until([this] { return panel_of(hud()) && panel_of(hud())->name() == "EatPanel"; }, 5.0);
  if (!check(ok, "Interact while seated opens the eat panel")) co_return;
  // Wren eats first and takes the soup by its own row. Bo's meal below is then the second one,
  // which brings the shared dinner.
  co_await click(find_button(panel_of(hud())->body->find_child("Food_turnip_soup"), "Eat"));
  co_await partner_press(Key::E);
  ok = co_await until([this] { return panel_of(partner_hud()) && panel_of(partner_hud())->name() == "EatPanel"; }, 5.0);
  if (!check(ok, "Bo's Interact opens the eat panel")) co_return;
  // Bo has whatever else the bag holds.
  co_await partner_click(find_button(panel_of(partner_hud())->body, "Eat"));
  ok = co_await until([this] { return partner_shows("Dinner together", true); }, 15.0);
  check(ok, "the second to eat sees \"Dinner together\"");
  ok = co_await until([this] { return shows("Dinner together", true); }, 15.0);
  check(ok, "the first sees \"Dinner together\" too");
  // Once the toasts have gone from over the table.
  co_await seconds(4.5);
  shot("dinner_together");
  check(co_await until([this] { return same_synergy(); }, 15.0), "both mirrors show the same synergy after dinner");
  // Up from the table.
  const std::vector<Key> right{Key::Right};
  co_await hold(right, 0.2);
  // hold works this player's keys only, so the partner's key is put down and let go by hand around
  // a wait of the same length. Wren steps right and Bo left, each away from the other.
  _b_engine->push_input(InputEvent::key_down(Key::Left));
  co_await seconds(0.2);
  _b_engine->push_input(InputEvent::key_up(Key::Left));
  // An empty string from is_resting means the player is on their feet. The walk to the farm needs
  // both standing.
  co_await until([this] { return hud()->player()->is_resting().empty() && partner_hud()->player()->is_resting().empty(); }, 5.0);
}

Task<void> CoupleDayRun::chat() {
  // The partner right there is something to use: Interact opens the partner panel.
  bool ok = co_await until([this] { return shows("Talk & more with Bo"); }, 5.0);
  check(ok, "the Interact button offers \"Talk & more with Bo\"");
  co_await press(Key::E);
  ok = co_await until([this] { return panel_of(hud()) && panel_of(hud())->name() == "PartnerPanel"; }, 5.0);
  if (!check(ok, "Interact next to the partner opens the partner panel")) co_return;
  co_await click(find_button(panel_of(hud()), "Talk"));
  ok = co_await until([this] { return hud() && hud()->chat_shown(); }, 5.0);
  check(ok, "the chat bar opens");
  co_await type("Hi love");
  // Wren types here, but the words are read in Bo's program, over Wren's avatar. They are looked
  // for inside the text, as nothing has been sent yet and the cloud is still changing.
  ok = co_await until([this] { return partner_thought(partner_root()).find("Hi love") != std::string::npos; }, 5.0);
  check(ok, "the partner sees the words in a thought cloud while they are typed");
  co_await press(Key::Enter);
  // Once sent, the text must be exactly the words, with nothing around them.
  ok = co_await until([this] { return partner_thought(partner_root()) == "Hi love"; }, 5.0);
  check(ok, "the sent words stay in the partner's thought cloud");
  co_await press(Key::Escape);
  check(hud() && !hud()->chat_shown(), "Escape closes the chat bar");

  // The partner answers; this screen shows the cloud over the partner's avatar as it fills.
  ok = co_await until([this] {
    PlayerCharacter* p = partner_hud() ? partner_hud()->player() : nullptr;
    return p && p->focused && p->focused->get_prompt() == "Talk & more with Wren";
  }, 5.0);
  check(ok, "the partner's Interact offers \"Talk & more with Wren\"");
  // On a failure the log gets what the partner focuses and where both stand, which tells a player
  // too far away from one whose focus is on something else.
  if (!ok) {
    PlayerCharacter* p = partner_hud() ? partner_hud()->player() : nullptr;
    log::warn(std::string("couple_day: the partner focuses ") + (p && p->focused ? p->focused->get_prompt() : "nothing") +
              (p ? " at " + std::to_string(p->position().x) + "," + std::to_string(p->position().y) : "") + ", Wren at " +
              std::to_string(hud()->player()->position().x) + "," + std::to_string(hud()->player()->position().y));
  }
  co_await partner_press(Key::E);
  ok = co_await until([this] { return panel_of(partner_hud()) && panel_of(partner_hud())->name() == "PartnerPanel"; }, 5.0);
  if (!check(ok, "the partner's Interact opens its partner panel")) co_return;
  co_await partner_click(find_button(panel_of(partner_hud()), "Talk"));
  ok = co_await until([this] { return partner_hud() && partner_hud()->chat_shown(); }, 5.0);
  check(ok, "the partner's chat bar opens");
  co_await partner_type("Hello you, sunshine");
  // Only the first words are looked for, so a cloud that is still filling passes; the full text is
  // compared after Enter.
  ok = co_await until([this] { return partner_thought(_root).find("Hello you") != std::string::npos; }, 5.0);
  check(ok, "a thought cloud over the partner shows the words as they come");
  shot("chat_cloud");
  co_await partner_press(Key::Enter);
  ok = co_await until([this] { return partner_thought(_root) == "Hello you, sunshine"; }, 5.0);
  check(ok, "Enter sends the partner's words");
  co_await partner_press(Key::Escape);
}

Task<void> CoupleDayRun::note() {
  // The mailbox on the farm opens the notes.
  const Vec2 mailbox = AreaView::tile_to_world({7, 7});
  // The tap makes Wren walk to the mailbox, hence the long wait. The farm must be the loaded area,
  // as hands_to_farm leaves it.
  co_await tap_at(app.engine().world_to_screen(mailbox));
  bool ok = co_await until([this] { return panel_of(hud()) && panel_of(hud())->name() == "NotesPanel"; }, 15.0);
  if (!check(ok, "the mailbox opens the notes")) co_return;
  check(shows("No notes yet."), "no notes yet");
  auto* edit = panel_of(hud())->body->find_child("NoteEdit");
  // The cast gives null when the field is missing or is no control. The click then does nothing,
  // and the wait for "Note sent." reports it.
  co_await click(dynamic_cast<ui::Control*>(edit));
  co_await type("See you at the lake at six!");
  co_await click(find_button(panel_of(hud()), "Send"));
  ok = co_await until([this] { return shows("Note sent."); }, 10.0);
  check(ok, "the note is sent");
  check(co_await until([this] { return shows("See you at the lake at six!"); }, 5.0), "the note shows in the mailbox");
  co_await seconds(0.3);
  shot("note");
  co_await press(Key::Escape);
  // The partner's mirror has it as a note from Wren.
  ok = co_await until([this] {
    // Bo does not open the mailbox; the feed in his mirror is read directly. This shows that the
    // note reached his program, not that it was drawn there.
    for (const Json& e : _b->world().feed())
      if (jstr(e, "kind") == "note" && jstr(jobj(e, "payload"), "text") == "See you at the lake at six!") return true;
    return false;
  }, 15.0);
  check(ok, "the partner's mirror holds the note");
}

Task<void> CoupleDayRun::nap() {
  // The cleaning game is not in yet: the bed is made as its answer would make it.
  std::string messy;
  // If there are several messy beds the last one is taken. If there is none, messy stays empty and
  // the request is left out, so a bed already made is no failure.
  for (const Json& spot : jarr(jobj(app.world().rooms(), "bedroom"), "spots"))
    if (jstr(spot, "type") == "messy_bed") messy = jstr(spot, "id");
  if (!messy.empty()) {
    Json made = Json::object();
    made["room"] = "bedroom";
    made["spot"] = messy;
    Json answer = co_await app.net().action("clean", made, true);
    check(jbool(answer, "ok"), "the messy bed is made");
  }
  // Each taps the bed: the player walks there and lies down.
  const Vec2 bed = AreaView::tile_to_world({1, 3});
  co_await tap_at(app.engine().world_to_screen(bed));
  bool ok = co_await until([this] { return hud() && hud()->player() && hud()->player()->is_resting() == "sleep"; }, 15.0);
  if (!check(ok, "Wren lies down in the bed")) co_return;
  // Bo is sent to bed only after his program knows that Wren is asleep. That settles who is second
  // to lie down, and the checks below expect the second one's toast on Bo's side.
  ok = co_await until([this] { return _b->partner().rest_kind == "sleep"; }, 5.0);
  check(ok, "Bo's program sees Wren asleep");
  GameUI* bh = partner_hud();
  WorldRoot* broot = partner_root();
  if (!bh || !broot) co_return;
  // The bed's point is worked out again with the partner's engine, as the one tapped above belongs
  // to this player's view.
  const Vec2 at = _b_engine->world_to_screen(bed);
  _b_engine->push_input(InputEvent::touch(InputEvent::Type::TouchDown, 0, at));
  co_await frames(1);
  _b_engine->push_input(InputEvent::touch(InputEvent::Type::TouchUp, 0, at));
  co_await frames(2);
  ok = co_await until([this] { return partner_hud() && partner_hud()->player() &&
                                      partner_hud()->player()->is_resting() == "sleep"; }, 15.0);
  check(ok, "Bo lies down in the same bed");
  ok = co_await until([this] { return partner_shows("Napping together", true); }, 10.0);
  check(ok, "the second to lie down sees \"Napping together\"");
  ok = co_await until([this] { return shows("Napping together", true); }, 10.0);
  check(ok, "the first sees \"Napping together\" too");
  // Once the toasts have gone from over the bed.
  co_await seconds(4.5);
  shot("napping_together");
  check(co_await until([this] { return same_synergy(); }, 15.0), "both mirrors show the same synergy after the nap");
  // A firm step gets each up again.
  const std::vector<Key> down{Key::Down};
  co_await hold(down, 0.3);
  co_await frames(2);
  _b_engine->push_input(InputEvent::key_down(Key::Down));
  co_await seconds(0.3);
  _b_engine->push_input(InputEvent::key_up(Key::Down));
  ok = co_await until([this] { return hud()->player()->is_resting().empty() && partner_hud()->player()->is_resting().empty(); }, 5.0);
  check(ok, "both get up");
}

Task<void> CoupleDayRun::helped_up() {
  // A long day without food or sleep, as Wren's HUD would report it.
  Json spent = Json::object();
  spent["value"] = 0;
  spent["food"] = 0;
  Json reported = co_await app.net().action("energy", spent, true);
  check(jbool(reported, "ok"), "the server takes an empty stomach and no energy left");
  bool ok = co_await until([this] { return shows("Starving and exhausted! Eat and rest within", true); }, 10.0);
  check(ok, "the health pill says \"Starving and exhausted! Eat and rest within ...\"");
  // A day passes by the developer tool; the next report finds the player hurt.
  Json day = Json::object();
  day["op"] = "advance_time";
  // A whole day in real seconds, 24 * 3600. At the 1800 seconds to a game day that the area tour
  // reckons with, this is 48 game days.
  day["seconds"] = 86400;
  Json moved = co_await app.net().action("debug", day, true);
  check(jbool(moved, "ok"), "the developer tool moves the day on");
  reported = co_await app.net().action("energy", spent, true);
  check(jbool(reported, "ok"), "the next report goes through");
  ok = co_await until([this] { return shows("You're hurt and can't move.", true); }, 15.0);
  check(ok, "a day starving and exhausted hurts: \"You're hurt and can't move.\"");
  check(shows(" Bo can help (", true), "the hurt player is told Bo can help");
  // Once the toasts have gone.
  co_await seconds(4.0);
  shot("hurt");
  PlayerCharacter* p = hud() ? hud()->player() : nullptr;
  // Kept for two checks. While hurt, holding the key must leave the player within 1 unit of this
  // point; after the help, the same hold must carry them more than 4 away. Without a player both
  // checks fail on p.
  const Vec2 before = p ? p->position() : Vec2{};
  const std::vector<Key> right{Key::Right};
  co_await hold(right, 0.4);
  check(p && p->position().distance_to(before) < 1.0f, "a hurt player's keys move nothing");

  ok = co_await until([this] { return partner_shows("Wren is hurt."); }, 10.0);
  check(ok, "the partner's health pill says \"Wren is hurt.\"");
  GameUI* bh = partner_hud();
  // The label ends in a price that is not fixed, so only its start is tested: rfind from position
  // 0 gives 0 when the text begins with these words and npos otherwise.
  ok = bh && bh->heal_btn && bh->heal_btn->is_visible_in_tree() &&
       bh->heal_btn->text().rfind("Help them recover (", 0) == 0;
  if (!check(ok, "the partner is offered \"Help them recover (N coins)\"")) co_return;
  co_await partner_click(bh->heal_btn);
  ok = co_await until([this] { return partner_shows("Wren is back on their feet", true); }, 10.0);
  check(ok, "the partner pays and sees \"Wren is back on their feet\"");
  // Bo's toast says nothing about Wren's program, so her own mirror is waited for before her keys
  // are tried again.
  ok = co_await until([this] { return !jbool(app.world().me(), "injured"); }, 10.0);
  check(ok, "Wren's mirror has her on her feet again");
  ok = co_await until([this] { return shows("You're feeling better."); }, 5.0);
  check(ok, "Wren is told \"You're feeling better.\"");
  co_await hold(right, 0.4);
  check(p && p->position().distance_to(before) > 4.0f, "Wren walks again");
  shot("helped_up");
}

Task<void> CoupleDayRun::script() {
  if (!co_await found_new_world()) co_return;
  const std::string code = jstr(app.world().invite(), "code");
  // From here to the meeting of the two players a failed step mostly ends the script, because the
  // moments need both of them in one world.
  if (!check(!code.empty(), "the new world has an invite code")) co_return;
  if (!check(start_partner(), "the partner's program starts")) co_return;

  // The partner's way in without the screens: its own account, character and the code.
  Json in = co_await answer_of(on_partner(_b->auth().sign_in_with_google()));
  if (!check(jbool(in, "ok"), "the partner signs in to the same sandbox")) co_return;
  Json look = Json::object();
  look["hair"] = "hair_03";
  look["shirt_color"] = "sky";
  Json saved = co_await answer_of(on_partner(_b->net().save_character("Bo", look)));
  check(jbool(saved, "ok"), "the partner's character is saved");
  Json joined = co_await answer_of(on_partner(_b->net().join_world(code)));
  if (!check(jbool(joined, "ok"), "the partner joins by the invite code")) co_return;
  _b->activate();
  _b->router().world_ready(jget(joined, "state"));
  app.activate();
  // The state this player got when founding the world dates from before Bo joined, so it is
  // fetched again; otherwise the scene would open on a world with one member.
  Json full = co_await app.net().get_world_state();
  if (!check(jget(full, "state").is_object(), "the world's state with both members arrives")) co_return;
  app.router().world_ready(jget(full, "state"));

  bool ok = co_await until([this] { return hud() && partner_hud() && hud()->player() && partner_hud()->player(); }, 20.0);
  if (!check(ok, "both players are in the world")) co_return;
  // Set only now that the HUD has its world and player; the walks by keys and the chat checks use
  // it.
  _root = hud()->world_root.get();
  // Both know the game: the first-steps banner is skipped on each side.
  co_await seconds(1.0);
  // Five clicks at most, so a "Skip" that does not go away cannot hold the script for ever; the
  // check after both loops then fails.
  for (int i = 0; i < 5 && shows("Skip"); ++i) {
    co_await click_text("Skip");
    co_await seconds(0.3);
  }
  for (int i = 0; i < 5 && partner_shows("Skip"); ++i) {
    co_await partner_click(visible_text_in(_b_engine->root(), "Skip"));
    co_await seconds(0.3);
  }
  check(!shows("Skip") && !partner_shows("Skip"), "the first-steps banner is skipped on both sides");
  // Each side's idea of the other's room is compared with the area its own player is in, so both
  // programs must agree that the two share a room before any moment starts.
  ok = co_await until([this] {
    return app.partner().online && _b->partner().online && hud()->area() && partner_hud()->area() &&
           app.partner().room == hud()->area()->key && _b->partner().room == partner_hud()->area()->key &&
           GameUI::partner_near();
  }, 30.0);
  // Written only on a failure: what each side believes of the other, with its realtime status,
  // shows which of the two has not heard its partner.
  if (!ok)
    log::warn("couple_day: A sees " + std::string(app.partner().online ? "online " : "offline ") + app.partner().room +
              " (" + app.realtime().status() + "), B sees " + (_b->partner().online ? "online " : "offline ") +
              _b->partner().room + " (" + _b->realtime().status() + ")");
  if (!check(ok, "each sees the other online, right next to them")) co_return;
  co_await seconds(0.5);
  shot("together");

  // The order follows the rooms: kiss and nap in the bedroom, then hand in hand to the kitchen for
  // the meal, and on to the farm, where the mailbox is. helped_up comes last because it empties
  // Wren's energy and moves the world on by a day.
  co_await kiss();
  co_await nap();
  co_await hands_through_doors();
  co_await cook_and_eat();
  co_await hands_to_farm();
  co_await chat();
  co_await note();
  co_await helped_up();
}

}  // namespace tw
