/*
 * Signs up, saves a character, then either founds a world and makes an invite or joins the world
 * of the invite in the query, and ends by waiting for a presence on the realtime channel. Each
 * request awaits the one before it, and a failed check that later steps depend on ends the run
 * there. Both branches leave a full world state, which fills the mirror, and the channel is then
 * chosen by the id read back from that mirror.
 */
#include "app/autotests/page_hosted_run.hpp"

#include <map>
#include <string>

#include "app/app.hpp"
#include "auth/auth.hpp"
#include "core/log.hpp"
#include "core/web_platform.hpp"
#include "core/world.hpp"
#include "networking/net.hpp"
#include "networking/realtime.hpp"

namespace tw {

Task<void> PageHostedRun::script() {
  const std::map<std::string, std::string> query = WebPlatform::query_params();
  const std::string email = query.count("email") ? query.at("email") : std::string();
  const std::string invite = query.count("invite") ? query.at("invite") : std::string();
  if (!check(!app.config().is_local() && !email.empty(), "hosted mode with an e-mail address to sign up with"))
    co_return;

  Json in = co_await app.auth().sign_in_email(email, "a long garden password 7", true);
  if (!check(jbool(in, "ok"), "signed up by e-mail through the page's fetch (" + jstr(in, "error") + ")")) co_return;
  // Profile A saves as Wren and any other profile as Ash, so the two tabs show different names. A
  // failed save is reported, but the run goes on.
  Json saved = co_await app.net().save_character(app.config().profile() == "A" ? "Wren" : "Ash", Json::object());
  check(jbool(saved, "ok"), "the character is saved");

  Json state;
  if (invite.empty()) {
    Json made = co_await app.net().create_world("Our Place");
    if (!check(jbool(made, "ok"), "a world is made")) co_return;
    state = jget(made, "state");
    Json code = co_await app.net().create_invite();
    if (!check(jbool(code, "ok"), "an invite is made")) co_return;
    log::info(scenario() + ": invite " + jstr(jobj(code, "invite"), "code"));
  } else {
    Json joined = co_await app.net().join_world(invite);
    if (!check(jbool(joined, "ok"), "the partner's world is joined by its invite (" + jstr(joined, "error") + ")")) co_return;
    state = jget(joined, "state");
  }
  app.world().apply_full(state);
  const std::string world_id = jstr(app.world().world(), "id");
  if (!check(!world_id.empty(), "the world is in the mirror")) co_return;

  Realtime& rt = app.realtime();
  // By now the channel may already be set to this world; a second connect is skipped then.
  if (rt.world_id() != world_id) rt.connect_world(world_id);
  const bool joined = co_await until([&rt] { return rt.is_joined(); }, 30.0);
  if (!check(joined, "the world's realtime channel is joined through the page's WebSocket (" + rt.status() + ")"))
    co_return;
  rt.track(Json{{"profile", app.config().profile()}});
  // The wait is long because the other tab may still have its own sign-up, save and join to get
  // through.
  const bool seen = co_await until([&rt] { return !rt.presences().empty(); }, 120.0);
  check(seen, "the partner's presence shows");
}

}  // namespace tw
