// The HUD's part of the couple: the co-op pings and their prompts, the celebration of a
// shared moment, holding hands through doors, and the chat bar's live text.
#include <algorithm>
#include <cmath>

#include "characters/player_character.hpp"
#include "characters/thought_bubble.hpp"
#include "core/analytics.hpp"
#include "core/game_data.hpp"
#include "core/scheduler.hpp"
#include "core/settings.hpp"
#include "core/strings.hpp"
#include "core/task.hpp"
#include "core/world.hpp"
#include "engine/engine.hpp"
#include "multiplayer/partner.hpp"
#include "networking/net.hpp"
#include "server/text.hpp"
#include "ui/hud/game_ui.hpp"
#include "ui/ui_kit.hpp"
#include "world/area_view.hpp"
#include "world/fx.hpp"
#include "world/game_services.hpp"
#include "world/world_root.hpp"

namespace tw {

using namespace ui;

namespace {

// Seconds between the first kiss sound, played at once by couple_moment, and the second one,
// played by later_kiss_sound.
constexpr double SECOND_KISS_SECONDS = 1.2;
// Screen y grows downwards, so couple_moment subtracts this to lift the kiss effect above the
// point midway between the two.
constexpr float KISS_RAISE_PX = 22.0f;
// An offset from the player's own node, to which the hearts are attached; the negative y puts them
// above it.
constexpr Vec2 HEARTS_AT{0.0f, -26.0f};
constexpr int MOMENT_VIBRATE_MS = 25;

void sfx(const char* name) {
  if (UIKit::services().sfx) UIKit::services().sfx(name);
}

std::string partner_name(const GameServices& s) { return s.world ? s.world->partner_name() : "Your partner"; }

void launch(GameServices& s, Task<void> task) {
  if (s.scheduler) s.scheduler->spawn(std::move(task));
}

const Json& result_of(const Json& answer) { return jobj(answer, "result"); }

// The Ref is held by value across the wait, so a HUD torn down in the meantime simply means no
// second sound. The scheduler is used unchecked: couple_moment tests it before starting this.
Task<void> later_kiss_sound(GameServices& s, Ref<GameUI> hud) {
  co_await s.scheduler->wait(SECOND_KISS_SECONDS);
  if (hud) sfx("kiss");
}

// The timer holds a Ref to the one prompt it was started for, not to whatever the HUD shows later.
// If a newer prompt has replaced that one, the Ref finds the old panel gone or already queued, and
// the newer prompt keeps its own full time.
Task<void> drop_prompt_later(GameServices& s, Ref<PanelContainer> prompt, double seconds) {
  co_await s.scheduler->wait(seconds);
  if (PanelContainer* p = prompt.get(); p && !p->is_queued_for_deletion()) p->queue_free();
}

// The asking side. The server must agree before the partner is pinged, so a refused request leaves
// no prompt on the other screen. The partner's on_coop_ping turns the ping into a prompt, and
// their acceptance comes back as "couple_done".
Task<void> request_task(GameServices& s, std::string kind) {
  Json payload = Json::object();
  payload["kind"] = kind;
  const Json answer = co_await s.net->action("couple_request", payload);
  if (!jbool(answer, "ok")) co_return;
  if (s.partner) s.partner->send_coop("couple_request", payload);
  s.ui().info(fill("Waiting for %s...", {partner_name(s)}), "heart");
}

// The accepting side of request_task. After the server's yes the partner is told first, and only
// then is the local HUD looked up, so the partner still gets "couple_done" if this HUD vanished
// during the wait.
Task<void> accept_couple(GameServices& s, Ref<GameUI> hud, std::string kind) {
  Json payload = Json::object();
  payload["kind"] = kind;
  const Json answer = co_await s.net->action("couple_action", payload);
  if (!jbool(answer, "ok")) co_return;
  if (s.partner) s.partner->send_coop("couple_done", payload);
  GameUI* h = hud.get();
  if (!h) co_return;
  // The synergy gain comes with the server's answer to this side; the partner's "couple_done"
  // carries just the kind, so their HUD celebrates with a gain of 0.
  h->couple_moment(kind, jint(result_of(answer), "synergy", 0));
  // Whoever accepts becomes the follower. The one who asked becomes the leader when "couple_done"
  // reaches them, so the two HUDs end up with opposite roles.
  if (kind == "hold_hands") h->set_hands(false, true);
}

// Over to the partner's room first when it is another one, then the meal.
Task<void> join_meal(GameServices& s, Ref<GameUI> hud, std::string room) {
  GameUI* h = hud.get();
  if (!h) co_return;
  AreaView* a = h->area();
  // An empty room name, or the room the player is already in, skips the trip and goes straight to
  // the panel.
  if (WorldRoot* w = h->world_root.get(); w && !room.empty() && (!a || a->key != room)) {
    w->travel(room, "default");
    // One frame passes before travelling() is first polled. The loop then looks up the HUD and the
    // world root anew on each pass, because either may go away during the trip.
    co_await s.scheduler->next_frame();
    while (hud && hud->world_root && hud->world_root->travelling()) co_await s.scheduler->next_frame();
  }
  // Fetched again because the pointer from the top may be stale after the waits.
  if (GameUI* again = hud.get()) again->open_panel("eat");
}

// The server decides whether the two petted together: an accepted action whose result lacks
// "together" ends here without a celebration.
Task<void> pet_together(GameServices& s, Ref<GameUI> hud, std::string animal) {
  Json payload = Json::object();
  payload["animal"] = animal;
  const Json answer = co_await s.net->action("pet_animal", payload);
  if (!jbool(answer, "ok") || !jbool(result_of(answer), "together")) co_return;
  if (GameUI* h = hud.get()) h->couple_moment("pet_together", jint(result_of(answer), "synergy", 0));
}

// The helper's side of "assist_request". On success the same object id goes back as "assist_ok",
// which tells the partner to make the move now.
Task<void> assist(GameServices& s, std::string object) {
  Json payload = Json::object();
  payload["object"] = object;
  const Json answer = co_await s.net->action("assist", payload);
  if (!jbool(answer, "ok")) co_return;
  if (s.partner) s.partner->send_coop("assist_ok", payload);
  s.ui().success("You're holding the other end!", "hand");
}

Task<void> cook_join(GameServices& s, std::string job) {
  Json payload = Json::object();
  payload["job"] = job;
  const Json answer = co_await s.net->action("cook_join", payload);
  if (!jbool(answer, "ok")) co_return;
  // The number is for the message only, and nothing here applies the bonus. With the fallback of
  // 15 it reads "Cooking together! +15% bonus".
  const int64_t bonus = s.data ? s.data->cfg("coop.bonus_pct", int64_t(15)) : 15;
  s.ui().success(fill("Cooking together! +%d%% bonus", {bonus}), "heart");
  if (s.analytics) s.analytics->track_once("first_coop_activity");
}

}  // namespace

// ------------------------------------------------------------------ prompts

void GameUI::show_prompt(const std::string& text, const std::string& button, std::function<void()> accept,
                         double seconds) {
  // One prompt at a time: a new one pushes out the old. queue_free removes a panel later, so a Ref
  // can still find one that is on its way out; hence the check on the queued flag here and
  // wherever a prompt is closed.
  if (PanelContainer* old = _prompt.get(); old && !old->is_queued_for_deletion()) old->queue_free();
  // Cleared before the root check, so prompt() answers null even when no new panel can be built.
  _prompt.reset();
  if (!root) return;
  auto* panel = root->add(UIKit::panel());
  panel->set_name("CoopPrompt");
  Ref<PanelContainer> ref(panel);
  auto* row = panel->add(UIKit::hbox(8));
  row->add(UIKit::icon(UIKit::ui_icon("heart"), 16))->set_v_size_flags(SizeShrinkCenter);
  auto* label = row->add(UIKit::label(text));
  label->set_name("Text");
  label->set_v_align(VAlign::Center);
  // Shared by both buttons. It captures the Ref to this panel rather than reading _prompt, so it
  // can close no prompt but its own, and a press after the timer has fired does nothing.
  auto drop = [ref] {
    if (PanelContainer* p = ref.get(); p && !p->is_queued_for_deletion()) p->queue_free();
  };
  auto* yes = row->add(UIKit::button(
      button,
      [drop, accept = std::move(accept)] {
        // drop() merely queues the panel, so the button that owns this lambda, and the accept
        // function inside it, survive the call that follows.
        drop();
        if (accept) accept();
      },
      "PrimaryButton"));
  yes->set_name("Accept");
  row->add(UIKit::icon_button("close", drop, "Not now", 36))->set_name("NotNow");
  // Near the top and roughly centred, taking 170 as half the width: a root 1280 wide gives x = 640
  // - 170 = 470. floor keeps the panel on a whole pixel.
  panel->set_position({std::floor(root->size().x / 2 - 170), 80});
  panel->set_size(panel->combined_minimum_size());
  _prompt = panel;
  launch(_s, drop_prompt_later(_s, ref, seconds));
}

// A panel queued for deletion counts as gone, though the Ref still resolves until it is freed.
PanelContainer* GameUI::prompt() const {
  PanelContainer* p = _prompt.get();
  return p && !p->is_queued_for_deletion() ? p : nullptr;
}

// ------------------------------------------------------------------ moments

std::string GameUI::moment_name(const std::string& kind) {
  // Maps the kind strings used by the server actions and pings to the text of the toast. An
  // unknown kind falls through to "Together", so a new one still reads sensibly.
  if (kind == "kiss") return "A little kiss";
  if (kind == "hold_hands") return "Holding hands";
  if (kind == "nap") return "Napping together";
  if (kind == "eat_together") return "Dinner together";
  if (kind == "pet_together") return "Petting together";
  return "Together";
}

// Runs on both sides of a shared moment: from accept_couple and pet_together with the server's
// gain, and from the "couple_done" ping with 0. Without a player the pose and effects are skipped,
// but the sound, toast and vibration still happen.
void GameUI::couple_moment(const std::string& kind, int64_t synergy_gain) {
  sfx("kiss");
  PlayerCharacter* p = player();
  AreaView* a = area();
  if (kind == "kiss" && p) {
    // Stands in for the partner's spot when no sampled position in this area is available: ten
    // pixels to the player's right.
    Vec2 other = p->position() + Vec2{10.0f, 0.0f};
    if (Partner* partner = _s.partner; partner && a) {
      // The sample counts only if it was taken in this same area, since coordinates from another
      // room mean nothing here.
      if (auto at = partner->buffer.sample(); at && at->room == a->key) other = {float(at->pos.x), float(at->pos.y)};
    }
    p->kiss_pose(other, Fx::KISS_SECONDS);
    // With the player at (100, 200) and the partner at (110, 200) the middle is (105, 200), raised
    // to (105, 178).
    const Vec2 mid = (p->position() + other) * 0.5f - Vec2{0.0f, KISS_RAISE_PX};
    // Attached to the area's entities, not to the player as the hearts are, because mid is worked
    // out from positions and is not an offset from the player.
    if (a && a->entities) Fx::kiss(_s, Ref<Node>(a->entities), mid);
    if (_s.scheduler) launch(_s, later_kiss_sound(_s, Ref<GameUI>(this)));
  } else if (p) {
    Fx::hearts(_s, Ref<Node>(p), HEARTS_AT);
  }
  std::string text = moment_name(kind);
  // A gain of 0 adds nothing to the text; a gain of 3 gives "A little kiss  +3 synergy".
  if (synergy_gain > 0) text += fill("  +%d synergy", {synergy_gain});
  _s.ui().success(text, "synergy");
  if (_s.settings) _s.settings->vibrate(MOMENT_VIBRATE_MS);
}

void GameUI::request_couple(const std::string& kind) {
  if (_s.net) launch(_s, request_task(_s, kind));
}

// ------------------------------------------------------------------ holding hands

bool GameUI::holding_hands() const {
  // The two roles live in different places: leading is a flag on the HUD, following a flag on the
  // player's character. Without a player, only leading can count as holding.
  PlayerCharacter* p = player();
  return _hands_lead || (p && p->hand_follow);
}

// Sets both roles at once; (false, false) lets go. It tells neither the partner nor the server, so
// callers that need to do so send their own ping.
void GameUI::set_hands(bool lead, bool follow) {
  _hands_lead = lead;
  if (PlayerCharacter* p = player()) p->hand_follow = follow;
  // Must be exactly zero: tick_couple lets the follower travel after the leader only while this
  // timer equals 0.0.
  _hands_apart_t = 0.0;
  if (hands_btn) hands_btn->set_visible(lead || follow);
  queue_hud_layout();
}

void GameUI::release_hands() {
  // With no hand held there is no ping and no message, so calling this freely does no harm.
  if (!holding_hands()) return;
  set_hands(false, false);
  // The partner's handler for this ping clears its own state and sends nothing back, so the two
  // sides don't bounce releases at each other.
  if (_s.partner) _s.partner->send_coop("hands_release");
  _s.ui().info(fill("You let go of %s's hand.", {partner_name(_s)}), "hold_hands");
}

// ------------------------------------------------------------------ the co-op pings

void GameUI::on_coop_ping(const std::string& kind, const Json& payload) {
  GameServices& s = _s;
  const std::string name = partner_name(s);
  // The button lambdas outlive this call by as long as the prompt stays up, so they hold the HUD
  // as a Ref and copy the strings they need out of the payload.
  Ref<GameUI> self(this);
  if (kind == "couple_request") {
    const std::string asked = jstr(payload, "kind");
    const bool kiss = asked == "kiss";
    show_prompt(fill(kiss ? "%s wants a kiss" : "%s wants to hold your hand", {name}),
                kiss ? "Kiss" : "Take their hand", [&s, self, asked] {
                  if (s.net) launch(s, accept_couple(s, self, asked));
                });
  } else if (kind == "couple_done") {
    const std::string done = jstr(payload, "kind");
    couple_moment(done, 0);
    // Here the ping has come back to the one who asked, who now leads.
    if (done == "hold_hands") set_hands(true, false);
  } else if (kind == "hands_release") {
    // Both may let go at about the same time; the later ping then finds nothing held and stays
    // silent.
    if (!holding_hands()) return;
    set_hands(false, false);
    s.ui().info(fill("%s let go of your hand.", {name}), "hold_hands");
  } else if (kind == "eat_invite") {
    const std::string room = jstr(payload, "room");
    // The room is named in the text only if the game data knows it. The raw key still goes to
    // join_meal, where an empty one means no trip.
    const AreaDefinition* def = s.data && !room.empty() ? s.data->area(room) : nullptr;
    const std::string where = def ? " in the " + text::lower(def->name) : "";
    show_prompt(fill("%s is having a meal%s", {name, where}), "Join them", [self, room] {
      if (GameUI* h = self.get()) launch(h->services(), join_meal(h->services(), self, room));
    });
  } else if (kind == "pet_invite") {
    const std::string animal = jstr(payload, "animal");
    // A nameless animal reads as "an animal".
    const std::string pet = jstr(payload, "name").empty() ? std::string("an animal") : jstr(payload, "name");
    show_prompt(fill("%s is petting %s", {name, pet}), "Pet together", [&s, self, animal] {
      if (s.net) launch(s, pet_together(s, self, animal));
    });
  } else if (kind == "assist_request") {
    const std::string object = jstr(payload, "object");
    // Without game data the item's raw key is shown as it came.
    const std::string item = s.data ? text::lower(s.data->item_name(jstr(payload, "item"))) : jstr(payload, "item");
    show_prompt(fill("%s needs a hand moving the %s", {name, item}), "Help", [&s, object] {
      if (s.net) launch(s, assist(s, object));
    });
  } else if (kind == "assist_ok") {
    s.ui().success(fill("%s is helping! Move it now for a co-op bonus.", {name}), "hand");
  } else if (kind == "cook_invite") {
    const std::string job = jstr(payload, "job");
    const RecipeDefinition* recipe = s.data ? s.data->recipes.find(jstr(payload, "recipe")) : nullptr;
    show_prompt(fill("%s started cooking %s", {name, recipe ? recipe->name : std::string("something")}),
                "Cook together", [&s, job] {
                  if (s.net) launch(s, cook_join(s, job));
                });
  }
  // "eat", "healed" and unknown kinds: the avatar or the feed tells of them.
}

// ------------------------------------------------------------------ per frame

void GameUI::tick_couple(double dt) {
  // Holding hands: the follower goes where the leader went; long apart, the hands part.
  if (holding_hands()) {
    Partner* pt = _s.partner;
    AreaView* a = area();
    PlayerCharacter* p = player();
    WorldRoot* w = world_root.get();
    // Both in the same area: the timer goes back to zero, which also re-arms the follower's one
    // trip.
    if (pt && pt->online && a && pt->room == a->key) {
      _hands_apart_t = 0.0;
    } else if (p && p->hand_follow && pt && pt->online && !pt->room.empty() && a && w && _hands_apart_t == 0.0 &&
               _s.data && _s.data->area(pt->room) && w->enterable(pt->room)) {
      // The leader's room may have a spawn named after the area being left: coming from "farm"
      // looks for "from_farm", so the follower arrives at the matching entrance. Otherwise
      // "default" is used.
      const std::string from = "from_" + a->key;
      const Json& spawns = jget(_s.data->area(pt->room)->raw, "spawns");
      const std::string spawn = spawns.is_object() && spawns.contains(from) ? from : "default";
      // Any value other than zero closes the travel branch, so travel is asked for once per
      // parting instead of in each frame of the trip. From the next frame on the timer counts up
      // until the two share a room again.
      _hands_apart_t = 0.001;
      w->travel(pt->room, spawn);
    } else {
      // Reached by the leader while the partner is elsewhere, by either side when the partner is
      // offline, and by a follower who can't enter the room or has already set off.
      _hands_apart_t += dt;
      if (_hands_apart_t > HANDS_APART_SECONDS) {
        // set_hands also zeroes the timer. Unlike release_hands, this path sends no ping.
        set_hands(false, false);
        _s.ui().info(fill("You let go of %s's hand.", {partner_name(_s)}), "hold_hands");
      }
    }
  }

  if (!chat_shown()) return;
  if (_s.engine) {
    // The on-screen keyboard can open or close without any other layout event, so its height is
    // polled while the chat bar is up. Only a change costs a new layout; place_chat_bar then reads
    // _kb_h.
    const int kb = _s.engine->device().virtual_keyboard_height();
    if (kb != _kb_h) {
      _kb_h = kb;
      layout_hud();
    }
  }
  // Limits live typing to one update per CHAT_SEND_SECONDS, however fast the keys come. open_chat
  // sets the timer to zero, so the first check comes on the next tick.
  _chat_timer -= dt;
  if (_chat_timer > 0.0) return;
  _chat_timer = CHAT_SEND_SECONDS;
  const std::string live_text = Partner::clean_say(_chat_edit->text());
  // Unchanged text is not sent again. Wiping a half-typed line is a change, though, and goes out
  // as an empty text.
  if (live_text == _chat_sent) return;
  if (_s.partner) _s.partner->send_say(live_text, false);
  _chat_sent = live_text;
  // Notes that the partner may be showing unfinished words, which close_chat then has to clear.
  _chat_live = true;
}

// ------------------------------------------------------------------ the chat bar

bool GameUI::chat_shown() const { return chat_bar && chat_bar->visible(); }

// Built on first use and kept hidden afterwards; later calls return at once. Without a root there
// is no bar, and open_chat checks for that.
void GameUI::build_chat_bar() {
  if (chat_bar || !root) return;
  chat_bar = root->add(UIKit::panel());
  chat_bar->set_name("ChatBar");
  auto* row = chat_bar->add(UIKit::hbox(6));
  auto edit = std::make_unique<LineEdit>("ChatEdit");
  edit->set_placeholder(fill("Say something to %s\u2026", {partner_name(_s)}));
  edit->set_max_length(int(Partner::SAY_MAX));
  edit->set_custom_minimum_size({300, 40});
  edit->set_h_size_flags(SizeExpandFill);
  // The row takes ownership of the field; _chat_edit is a plain pointer to it for the other chat
  // methods.
  _chat_edit = row->add(std::move(edit));
  _chat_edit->text_submitted.connect(_links, [this](const std::string&) { send_chat(); });
  _chat_edit->cancelled.connect(_links, [this] { close_chat(); });
  row->add(UIKit::button("Send", [this] { send_chat(); }, "PrimaryButton", "note"))->set_name("Send");
  row->add(UIKit::icon_button("close", [this] { close_chat(); }, "Stop talking", 40))->set_name("StopTalking");
  chat_bar->hide();
}

void GameUI::open_chat() {
  build_chat_bar();
  if (!chat_bar) return;
  chat_bar->show();
  _chat_edit->set_text("");
  // Matches the empty field, so opening the bar sends nothing until something is typed.
  _chat_sent.clear();
  _chat_timer = 0.0;
  _chat_edit->grab_focus();
  queue_hud_layout();
}

// Sends the finished line and leaves the bar open for the next one. Blank input is ignored and
// stays in the field.
void GameUI::send_chat() {
  if (!_chat_edit) return;
  const std::string said = text::trim(Partner::clean_say(_chat_edit->text()));
  if (said.empty()) return;
  Partner* pt = _s.partner;
  if (pt) pt->send_say(said, true);
  if (PlayerCharacter* p = player(); p && p->thought) p->thought->show_text(said, true);
  if (!pt || !pt->online)
    _s.ui().info(fill("%s is away right now. Leave a note on the board instead?", {partner_name(_s)}), "note");
  _chat_edit->set_text("");
  // The field and _chat_sent are emptied together. If the old text stayed here, the next tick
  // would see a change and send an empty line over the message just said.
  _chat_sent.clear();
  // The words out there are now a finished message, so closing the bar must not blank them.
  _chat_live = false;
}

void GameUI::close_chat() {
  if (!chat_shown()) return;
  // The partner's bubble would keep the half-typed words otherwise.
  if (_chat_live && _s.partner) _s.partner->send_say("", true);
  _chat_live = false;
  _chat_sent.clear();
  chat_bar->hide();
  _chat_edit->release_focus();
}

void GameUI::place_chat_bar(float W, float H) {
  if (!chat_shown()) return;
  const Vec2 size = chat_bar->combined_minimum_size();
  float top = H - 112;
  const float window_h = _s.engine ? _s.engine->viewport_size().y : 0.0f;
  // The keyboard height is in window pixels and H in layout units, so the free height is scaled
  // first. With a window 1440 high, a keyboard of 600, H = 720 and a bar 52 high: 840 / 1440 * 720
  // = 420, less 52 and 6 gives 362. The usual top would be 608, so min picks 362 and the bar sits
  // just above the keyboard.
  if (_kb_h > 0 && window_h > 0) top = std::min(top, (window_h - float(_kb_h)) / window_h * H - size.y - 6);
  chat_bar->set_position({std::floor(W / 2 - size.x / 2), top});
  chat_bar->set_size(size);
}

}  // namespace tw
