/*
 * Lists the player's character, account, world and partner, and can swap that list for an editor
 * of birth date and gender. build calls _top, _account and _world in display order and adds the
 * footer. _edit_about clears the body and sets _form and _status; _save checks the form and spawns
 * save_about, which puts the answered profile on the router and refreshes the panel. The router's
 * profile is thus what both the "About you" row and the editor start from.
 */
#include "ui/panels/profile_panel.hpp"

#include <cctype>
#include <cmath>
#include <ctime>
#include <memory>
#include <vector>

#include "auth/auth.hpp"
#include "characters/layered_character.hpp"
#include "core/clock.hpp"
#include "core/config.hpp"
#include "core/rules/game_rules.hpp"
#include "core/scheduler.hpp"
#include "core/strings.hpp"
#include "core/world.hpp"
#include "networking/net.hpp"
#include "ui/hud/game_ui.hpp"
#include "ui/panels/panel_tools.hpp"
#include "ui/panels/settings_panels.hpp"
#include "ui/profile_form.hpp"
#include "ui/router.hpp"
#include "ui/ui_kit.hpp"
#include "world/game_services.hpp"

namespace tw {

using namespace ui;

namespace {

const std::string BULLET = "  \xE2\x80\xA2  ";

// Rounds halves away from zero, so 72.5 gives 73. NaN and infinity become 0 because llround has no
// defined result for them.
int64_t whole(double v) { return std::isfinite(v) ? std::llround(v) : 0; }

// Starts with one empty part, so the result has one part more than the text has dashes:
// "1996-03-07" gives three, and "" gives a single empty one. Neighbouring dashes leave an empty
// part between them.
std::vector<std::string> split_dashes(const std::string& text) {
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == '-')
      parts.emplace_back();
    else
      parts.back() += c;
  }
  return parts;
}

bool all_digits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// "1996-03-07" reads "7 March 1996"; anything else stays as it is stored.
std::string birth_text(const std::string& stored) {
  const std::vector<std::string> p = split_dashes(stored);
  // These checks keep std::stoi below from throwing: all_digits refuses empty and non-numeric
  // parts, and two digits can't overflow an int. The year isn't parsed but copied as it stands.
  if (p.size() != 3 || !all_digits(p[1]) || !all_digits(p[2]) || p[1].size() > 2 || p[2].size() > 2) return stored;
  const int month = std::stoi(p[1]);
  if (month < 1 || month > 12) return stored;
  // MONTHS counts from 0, so "03" becomes 3 and picks entry 2. Going through stoi also drops the
  // leading zero of the day, "07" to 7.
  return std::to_string(std::stoi(p[2])) + " " + ProfileForm::MONTHS[month - 1] + " " + p[0];
}

// The character is put on the router before the change of screen, so it is in place when go runs.
void edit_character(Router* router, const Json& me) {
  if (!router) return;
  router->character = me;
  router->go("character");
}

// Panel and router are held as Refs and looked up after the wait, since either may be gone by
// then; birth and gender are the coroutine's own copies.
Task<void> save_about(Ref<ProfilePanel> panel, GameServices* s, Ref<Router> router, std::string birth,
                      std::string gender) {
  Json answer = co_await s->net->save_profile_details(std::move(birth), std::move(gender));
  ProfilePanel* p = panel.get();
  if (!jbool(answer, "ok")) {
    // The panel may still exist while its status line doesn't, for example after Cancel during the
    // request, because build resets _status. The error text is dropped then.
    if (p && p->status_label()) p->status_label()->set_text(s->net->friendly(answer));
    co_return;
  }
  // Has to come before the refresh below: _account builds the "About you" row from router->profile
  // and would show the old answers otherwise.
  if (Router* r = router.get()) r->profile = jget(answer, "profile");
  s->ui().success("Saved.", "check");
  if (p) p->refresh();
}

}  // namespace

ProfilePanel::ProfilePanel() : GamePanel("ProfilePanel") {}

std::string ProfilePanel::_date(const Json& value) {
  if (value.is_number()) {
    const double t = value.get<double>();
    if (!std::isfinite(t)) return "";
    // floor keeps times before 1970 on the right day: -0.5 becomes -1, which is 1969-12-31, while
    // a bare cast would give 0 and 1970-01-01.
    const std::time_t secs = static_cast<std::time_t>(std::floor(t));
    std::tm utc{};
#if defined(_WIN32)
    // The Windows function takes the result first and the time second, the reverse of gmtime_r.
    // Both fill the local tm instead of a shared static one.
    gmtime_s(&utc, &secs);
#else
    gmtime_r(&secs, &utc);
#endif
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday);
    return buf;
  }
  // Cuts a timestamp such as "2024-05-06T10:00:00Z" to "2024-05-06"; a shorter text is returned
  // whole.
  if (value.is_string()) return value.get<std::string>().substr(0, 10);
  return "";
}

std::string ProfilePanel::short_id(const std::string& user_id) {
  if (user_id.size() <= 8) return user_id;
  return user_id.substr(0, 8) + "\xE2\x80\xA6";
}

std::string ProfilePanel::about_text(const Json& profile) {
  const std::string birth = jstr(profile, "birth_date");
  std::string gender = jstr(profile, "gender");
  // One missing answer is enough to show the invitation, and it also guarantees that gender[0]
  // below exists.
  if (birth.empty() || gender.empty()) return ADD_BIRTH_TEXT;
  // The cast to unsigned char matters because toupper is undefined for negative values, which a
  // plain char can hold.
  gender[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(gender[0])));
  return fill("Born %s" + BULLET + "%s", {birth_text(birth), gender});
}

// Offline is tested first, so it hides whatever provider name is stored. An unknown or empty
// provider gets the neutral last text.
std::string ProfilePanel::provider_text(const std::string& provider, bool offline) {
  if (offline) return "Offline sandbox (this device only)";
  if (provider == "google") return "Google";
  if (provider == "email") return "Email & password";
  return "Your account";
}

void ProfilePanel::setup() {
  title_text = "My profile";
  title_icon = "happy";
  max_size = MAX_SIZE;
  if (GameServices* s = panel_tools::services(*this); s && s->world) watch(s->world->members_changed);
}

void ProfilePanel::build() {
  // Both pointed at widgets of the editor, which the list now replaces. Null is how _save and
  // save_about notice that no editor is open.
  _form = nullptr;
  _status = nullptr;
  _top();
  _account();
  _world();
  section("");
  Ref<Router> router(router_of(*this));
  auto* r = body->add(UIKit::hbox(8));
  r->set_name("Footer");
  row_button(r, UIKit::button("Settings", [] { GameUI::open("settings"); }, "", "settings"));
  // sign_out returns a task, so it needs the scheduler to run; the press does nothing when the
  // router, the services or the scheduler is missing.
  row_button(r, UIKit::button("Sign out", [this, router] {
    GameServices* s = panel_tools::services(*this);
    if (Router* rt = router.get(); rt && s && s->scheduler) s->scheduler->spawn(rt->sign_out());
  }));
}

void ProfilePanel::_top() {
  GameServices* s = panel_tools::services(*this);
  World* world = s ? s->world : nullptr;
  Router* router = router_of(*this);
  const Json me = world ? world->me() : Json::object();

  auto* top = body->add(UIKit::hbox(12));
  top->set_name("Top");
  auto* box = top->add(std::make_unique<Control>("PreviewBox"));
  box->set_custom_minimum_size(PREVIEW_BOX);
  box->set_mouse_filter(MouseFilter::Ignore);
  if (s) {
    auto preview = std::make_unique<LayeredCharacter>(*s, "Preview");
    preview->set_position(PREVIEW_AT);
    preview->set_scale({PREVIEW_SCALE, PREVIEW_SCALE});
    const Json& look = jobj(me, "appearance");
    // Without a saved appearance the preview keeps the look it was constructed with.
    if (!look.empty()) preview->set_appearance(look);
    box->add(std::move(preview))->play("idle", "down");
  }

  auto* col = top->add(UIKit::vbox(4));
  col->set_h_size_flags(SizeExpandFill);
  std::string name = jstr(me, "name");
  // The name comes from the world's member first, then from the router's character, and "You" is
  // the last resort, so the label isn't blank.
  if (name.empty() && router) name = jstr(router->character, "name");
  if (name.empty()) name = "You";
  col->add(UIKit::label(name, "TitleLabel"))->set_name("Name");

  std::string since = jstr(me, "role") == "founder" ? "Started this world" : "Joined this world";
  const std::string joined = _date(jget(me, "joined_at"));
  if (!joined.empty()) since += " on " + joined;
  col->add(UIKit::label(since, "SmallLabel"))->set_name("Since");

  // me is captured by copy, so the character editor gets the data as it was when the panel was
  // built.
  Ref<Router> rref(router);
  auto* edit = col->add(UIKit::button("Edit look & name", [rref, me] { edit_character(rref.get(), me); }, "", "happy"));
  edit->set_h_size_flags(SizeShrinkBegin);
  col->add(UIKit::label(fill("Energy %d%%" + BULLET + "Hunger %d%% full",
                             {whole(GameUI::energy()), whole(GameUI::food())}),
                        "SmallLabel"))
      ->set_name("Vitals");
}

void ProfilePanel::_account() {
  GameServices* s = panel_tools::services(*this);
  const Auth* auth = s ? s->auth : nullptr;
  const Config* config = s ? s->config : nullptr;
  Router* router = router_of(*this);
  section("ACCOUNT");

  const std::string provider = auth ? auth->provider() : std::string();
  row(UIKit::ui_icon("heart"), "Signed in with", provider_text(provider, config && config->is_local()))
      ->set_name("Row_provider");
  const std::string email = auth ? auth->email() : std::string();
  if (!email.empty()) row(UIKit::ui_icon("note"), "Email", email)->set_name("Row_email");
  row(UIKit::ui_icon("info"), "Player ID", short_id(auth ? auth->user_id() : std::string()))->set_name("Row_id");

  auto* about = row(UIKit::ui_icon("happy"), "About you", about_text(router ? router->profile : Json::object()));
  about->set_name("Row_about");
  row_button(about, UIKit::button("Change", [this] { _edit_about(); }));
}

void ProfilePanel::_world() {
  GameServices* s = panel_tools::services(*this);
  World* world = s ? s->world : nullptr;
  section("OUR WORLD");
  const Json w = world ? world->world() : Json::object();
  std::string name = jstr(w, "name");
  if (name.empty()) name = "Our tansywick";
  row(UIKit::ui_icon("home"), name,
      fill("Level %d" + BULLET + "created %s", {jint(w, "level", 1), _date(jget(w, "created_at"))}))
      ->set_name("Row_world");

  const Json partner = world ? world->partner() : Json::object();
  std::string line = NO_PARTNER_TEXT;
  // An empty partner object means nobody has joined, and the row keeps the invitation text.
  if (!partner.empty()) {
    std::string pname = jstr(partner, "name");
    if (pname.empty()) pname = "Partner";
    double energy = 100.0;
    const Json& stored = jget(partner, "energy");
    if (stored.is_number()) {
      energy = stored.get<double>();
      // The stored energy belongs to the moment energy_at, so the present value is computed from
      // it and the clock. Without game data or clock the stored number is shown, and without a
      // number 100.
      if (s && s->data && s->clock)
        energy = GameRules::energy_now(*s->data, energy, jnum(partner, "energy_at"), s->clock->now());
    }
    const Json& food = jget(partner, "food");
    line = fill("%s" + BULLET + "synergy %d%%" + BULLET + "energy %d%%" + BULLET + "hunger %d%% full",
                {pname, whole(jnum(w, "synergy", 0)), whole(energy), whole(food.is_number() ? food.get<double>() : 100.0)});
  }
  row(UIKit::ui_icon("heart"), "Partner", line)->set_name("Row_partner");
}

// Fills the body directly instead of going through build. Cancel gets back to the list with
// refresh.
void ProfilePanel::_edit_about() {
  if (!body) return;
  Router* router = router_of(*this);
  const Json profile = router ? router->profile : Json::object();
  UIKit::clear(body);
  body->add(UIKit::wrap_label(EDITOR_TEXT, "SmallLabel", 440))->set_name("EditorText");
  auto form = std::make_unique<ProfileForm>(false, jstr(profile, "gender"));
  const std::string birth = jstr(profile, "birth_date");
  // With no stored date the form keeps its own starting value.
  if (!birth.empty()) form->set_birth_date(birth);
  _form = body->add(std::move(form));
  auto* r = body->add(UIKit::hbox(8));
  r->set_name("EditorButtons");
  row_button(r, UIKit::button("Cancel", [this] { refresh(); }));
  row_button(r, UIKit::button("Save", [this] { _save(); }, "PrimaryButton", "check"));
  _status = body->add(UIKit::label("", "SmallLabel"));
  _status->set_name("Status");
}

void ProfilePanel::_save() {
  if (!_form) return;
  // missing() returns what to tell the player, and an empty text means the form is complete.
  // Nothing is sent before that.
  const std::string missing = _form->missing();
  if (!missing.empty()) {
    if (_status) _status->set_text(missing);
    return;
  }
  GameServices* s = panel_tools::services(*this);
  if (!s || !s->net || !s->scheduler) return;
  // The form's values are read now and handed over, so later changes in the editor don't alter the
  // request under way.
  s->scheduler->spawn(save_about(Ref<ProfilePanel>(this), s, Ref<Router>(router_of(*this)), _form->birth_date(),
                                 _form->gender()));
}

}  // namespace tw
