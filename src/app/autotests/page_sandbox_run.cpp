/*
 * Opens a backend of its own on the shared "turns" sandbox, saves the character n times under
 * numbered names, and then reads the sandbox file directly to see what both tabs left there. The
 * saves go through the backend's save_character call, while the checks at the end look at the
 * file's text, so they show what reached storage and not what this tab has in memory.
 */
#include "app/autotests/page_sandbox_run.hpp"

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/app.hpp"
#include "core/game_data.hpp"
#include "core/paths.hpp"
#include "core/user_dir.hpp"
#include "core/web_platform.hpp"
#include "networking/local_backend.hpp"

namespace tw {

Task<void> PageSandboxRun::script() {
  const std::map<std::string, std::string> query = WebPlatform::query_params();
  const std::string me = app.config().profile();
  const std::string other = query.count("other") ? query.at("other") : std::string();
  // A missing n and one that is not a number both become 0, which the check below refuses.
  const int n = query.count("n") ? std::atoi(query.at("n").c_str()) : 0;
  if (!check(!other.empty() && n > 0, "the query names the other profile and the number of saves")) co_return;

  // The per-user folder in the page's storage, which every tab sees (scripted runs otherwise
  // play on a folder of their own).
  LocalBackendOptions o;
  o.data_dir = default_user_data_dir();
  o.sandbox = "turns";
  o.profile = me;
  o.latency_ms = 0;
  o.scheduler = &app.scheduler();
  auto backend = std::make_unique<LocalBackend>(app.data(), o);
  const std::string user = jstr(backend->local_session(), "user_id");
  // The id is captured by value, so the callback doesn't depend on this coroutine's local.
  backend->signed_in_user = [user] { return user; };

  int saved = 0;
  for (int i = 1; i <= n; ++i) {
    Json args = {{"p_name", me + std::to_string(i)}, {"p_appearance", Json::object()}};
    Json answer = co_await backend->call_fn("save_character", std::move(args));
    saved += jbool(answer, "ok") ? 1 : 0;
    // A frame passes after each save, which spreads the saves out so that the other tab's can fall
    // between them.
    co_await frames(1);
  }
  check(saved == n, "every save of this tab went through (" + std::to_string(saved) + ")");

  const std::string path = backend->db_path();
  auto has = [&path](const std::string& name) {
    std::string text;
    // The quotes around the name keep "A1" from matching inside "A12". The file is read again on
    // each call, so a later poll sees newer saves.
    return read_text_file(path, text) && text.find("\"" + name + "\"") != std::string::npos;
  };
  const std::string mine = me + std::to_string(n), theirs = other + std::to_string(n);
  const bool seen = co_await until([&] { return has(theirs); }, 120.0);
  check(seen, "the other tab's last save is in the sandbox");
  // Checked after the other tab's last name has shown: a tab that wrote back an older copy of the
  // file would have dropped this one.
  check(has(mine), "and this tab's last save is still there");
}

}  // namespace tw
