/*
 * Sends function calls through Service::handle and checks both the HTTP status and the "ok" or
 * "error" in the body. The early tests cover credentials, malformed bodies, client versions and
 * testers. A longer one plays the same script against the service and a LocalBackend and compares
 * the answers once ids, codes and times are normalised. The last one puts a store with switchable
 * failures under a service of its own.
 */
#include <gtest/gtest.h>

#include <regex>

#include "networking/local_backend.hpp"
#include "service_fixture.hpp"

namespace tw::service::test {
namespace {

using FunctionCalls = ServiceTest;

TEST_F(FunctionCalls, RefusedWithoutTheKeyOrAValidToken) {
  Json s = sign_up("ann@example.com");
  std::string good = tok(s);
  // Keeps the header and claims with their last dot and swaps only the signature: "h.c.sig"
  // becomes "h.c.AAAA".
  std::string forged = good.substr(0, good.rfind('.') + 1) + "AAAA";
  std::string other_secret;
  {
    // A token signed under another secret.
    SqliteStore other(dir + "/other.db");
    // Shares the config and game data but has its own store file and secret. The token names a
    // real user and is made at the current clock, so neither of those explains the refusal.
    Service o(game_data(), cfg, other, std::string(64, 'x'));
    other_secret = o.make_access_token(uid(s), "sid", "ann@example.com", clock);
  }
  // Each case spoils either the key or the token and keeps the other one good, so a 401 can be
  // traced to a single cause.
  struct Case {
    const char* name;
    std::string key, token;
  } cases[] = {{"no key", "", good},         {"wrong key", "nope", good}, {"no token", cfg.anon_key, ""},
               {"bad signature", cfg.anon_key, forged}, {"other secret", cfg.anon_key, other_secret},
               {"garbage", cfg.anon_key, "a.b"}};
  for (auto& c : cases) {
    HttpRequest r = req("POST", "/rest/v1/rpc/server_time", Json::object(), c.token);
    // req has already set the right key, so the "no key" case must remove the header; an empty
    // value would be a different request.
    if (c.key.empty()) r.headers.erase("apikey");
    else r.headers["apikey"] = c.key;
    EXPECT_EQ(svc->handle(r).status, 401) << c.name;
  }
  int st = 0;
  // The control for the cases above: the same function answers when the key and the token are both
  // good.
  EXPECT_TRUE(jbool(call(good, "server_time", Json::object(), &st), "ok"));
  EXPECT_EQ(st, 200);
  // An hour later the token has run out.
  clock += cfg.access_token_ttl + 1;
  // The service reads the fixture's clock through its lambda, so the unchanged token is now judged
  // one second past its lifetime.
  call(good, "server_time", Json::object(), &st);
  EXPECT_EQ(st, 401);
}

TEST_F(FunctionCalls, BodiesThatAreNotObjectsAnswerBadPayloadAndErrorsStay200) {
  std::string t = tok(sign_up("ann@example.com"));
  // "[1]" and "3" are valid JSON but not objects, while "nope" and the cut-off object do not parse
  // at all. Both kinds must give the same answer.
  for (const char* text : {"[1]", "nope", "3", "{\"a\":"}) {
    HttpRequest r = req("POST", "/rest/v1/rpc/session_start", Json(), t);
    r.body = text;
    HttpResponse res = svc->handle(r);
    EXPECT_EQ(res.status, 400) << text;
    // The extra parentheses keep the preprocessor from splitting the braced list into several
    // macro arguments at its commas.
    EXPECT_EQ(body(res), (Json{{"ok", false}, {"error", "bad_payload"}})) << text;
  }
  int st = 0;
  Json r = call(t, "no_such_function", Json::object(), &st);
  EXPECT_EQ(st, 200);
  EXPECT_EQ(jstr(r, "error"), "unknown_function");
  // The account has just signed up and belongs to no world, which is an error of the call and not
  // of the request, hence the 200.
  r = call(t, "create_invite", Json::object(), &st);
  EXPECT_EQ(st, 200);
  EXPECT_EQ(jstr(r, "error"), "no_world");
  EXPECT_EQ(svc->handle(req("GET", "/nothing/here", Json())).status, 404);
}

TEST_F(FunctionCalls, OldClientsAreAskedToUpdateAndTestersAreMarked) {
  // These limits are set before make, so that the rebuilt service starts with them.
  cfg.min_protocol = 7;
  cfg.min_version = "1.4.0";
  cfg.update_message = "Please update Tansywick.";
  cfg.update_url = "https://example.com/get";
  make();
  Json s = sign_up("ann@example.com");
  // Both minimums must be met: protocol 6 is refused even with version 9.0.0. Version parts count
  // as numbers, since 1.10.0 has to pass a minimum of 1.4.0, although a plain text comparison
  // would place it lower.
  struct Case {
    int protocol;
    const char* version;
    bool served;
  } cases[] = {{6, "9.0.0", false}, {7, "1.3.9", false}, {7, "1.4.0", true}, {8, "1.10.0", true}};
  for (auto& c : cases) {
    Json r = call(tok(s), "session_start", Json{{"p_client", Json{{"protocol", c.protocol}, {"version", c.version}}}});
    EXPECT_EQ(jbool(r, "ok"), c.served) << c.protocol << " " << c.version << r.dump();
    if (!c.served) {
      EXPECT_EQ(jstr(r, "error"), "update_required");
      EXPECT_EQ(jstr(r, "message"), "Please update Tansywick.");
      EXPECT_EQ(jstr(r, "update_url"), "https://example.com/get");
    } else {
      EXPECT_FALSE(jhas(r, "tester"));
    }
  }
  // An empty string means success; anything else would be the error text.
  ASSERT_EQ(svc->admin_set_tester("ann@example.com", true), "");
  // Uses the token issued before the mark was set, so the mark must take effect without a new
  // sign-in.
  Json r = call(tok(s), "session_start", Json{{"p_client", Json{{"protocol", 7}, {"version", "1.4.0"}}}});
  EXPECT_EQ(jget(r, "tester"), true);
}

TEST_F(FunctionCalls, DeveloperToolsAnswerOnlyForTesters) {
  Json a = sign_up("ann@example.com");
  Json b = sign_up("ben@example.com");
  couple(a, b);
  ASSERT_EQ(svc->admin_set_tester("ann@example.com", true), "");
  // One payload serves all three calls, so the caller is what decides the outcome. Each call has
  // its own request id, which makes them separate requests and not repeats of one.
  Json payload = Json{{"op", "add_coins"}, {"amount", 5}};
  Json r = action(tok(b), "debug", payload, "d1");
  EXPECT_EQ(jstr(r, "error"), "not_available") << r.dump();
  r = action(tok(a), "debug", payload, "d2");
  // Only checks that the tool is open to the tester; whether this operation succeeds is not
  // asserted here.
  EXPECT_NE(jstr(r, "error"), "not_available") << r.dump();
  // The grant does not leak into the next caller's request.
  r = action(tok(b), "debug", payload, "d3");
  EXPECT_EQ(jstr(r, "error"), "not_available");
}

// Strips what differs between two runs by nature: ids, codes, tokens and times.
Json normalised(const Json& v, const std::map<std::string, std::string>& names) {
  static const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  static const std::regex rid("^[a-z]+_[0-9a-f]{10}$");
  static const std::regex code("^[A-Z]{4}-[A-Z2-9]{3}$");
  auto text = [&](const std::string& s) -> std::string {
    // Known ids are looked up before the patterns are tried, so the two players stay apart as "A"
    // and "B" instead of both turning into "<uuid>".
    auto it = names.find(s);
    if (it != names.end()) return it->second;
    // A search, not a full match: a longer string with an id somewhere inside is replaced as a
    // whole. The two patterns below must cover the entire string, as "PINE-ABC" does for a code.
    if (std::regex_search(s, uuid)) return "<uuid>";
    if (std::regex_match(s, rid)) return "<rid>";
    if (std::regex_match(s, code)) return "<code>";
    return s;
  };
  if (v.is_object()) {
    Json out = Json::object();
    // Keys are rewritten too, because objects may be keyed by user id. Keys that end up with the
    // same placeholder share one entry, and the last value stays.
    for (auto it = v.begin(); it != v.end(); ++it) out[text(it.key())] = normalised(it.value(), names);
    return out;
  }
  if (v.is_array()) {
    Json out = Json::array();
    for (auto& e : v) out.push_back(normalised(e, names));
    return out;
  }
  if (v.is_string()) return text(v.get<std::string>());
  // A clock value such as 1.9e9 becomes "<time>", while small numbers such as versions and amounts
  // are still compared exactly.
  if (v.is_number() && std::abs(v.get<double>()) > 1e9) return "<time>";
  return v;
}

TEST_F(FunctionCalls, AScriptedSessionAnswersAsTheSandboxHostDoes) {
  // The sandbox host, with the same clock and the same random draws.
  testing::TempDir temp;
  const std::string sdir = temp.path;
  // Starts from the same value but advances separately, so draws made by one host do not shift the
  // sequence of the other.
  uint64_t sandbox_draws = draws;
  LocalBackendOptions o;
  o.data_dir = sdir;
  o.latency_ms = 0;
  o.server.clock = [this] { return clock; };
  o.server.random = [&sandbox_draws] {
    return sandbox_draws = sandbox_draws * 6364136223846793005ULL + 1442695040888963407ULL;
  };
  LocalBackend sandbox(game_data(), o);
  std::string sandbox_user;
  // The sandbox asks this callback who is calling, so sandbox_user has to be set before each
  // call_now.
  sandbox.signed_in_user = [&] { return sandbox_user; };
  const std::string sa = "11111111-1111-4111-8111-111111111111", sb = "22222222-2222-4222-8222-222222222222";

  Json a = sign_up("ann@example.com"), b = sign_up("ben@example.com");
  // Maps each player's id on either host to the same letter, which lets answers that contain user
  // ids compare equal.
  std::map<std::string, std::string> names = {{uid(a), "A"}, {uid(b), "B"}, {sa, "A"}, {sb, "B"}};
  Json look = Json{{"hair", "hair_02"}};
  struct Step {
    char who;
    std::string fn;
    Json args;
  };
  // The order matters, since each step builds on the state left by the ones before. Refusals are
  // included on purpose, and request id "r-1" is sent twice by A and once by B, so repeats and ids
  // shared between players are compared as well.
  std::vector<Step> script = {
      {'A', "session_start", Json{{"p_client", Json{{"protocol", 7}}}}},
      {'A', "save_character", Json{{"p_name", " Ann "}, {"p_appearance", look}}},
      {'B', "save_character", Json{{"p_name", "Ben"}, {"p_appearance", Json::object()}}},
      {'B', "save_character", Json{{"p_name", "<b>"}, {"p_appearance", Json::object()}}},
      {'A', "create_world", Json{{"p_name", "Fern Hollow"}, {"p_tz_offset_minutes", 60}}},
      {'B', "join_world", Json{{"p_code", "WRONG-111"}}},
      {'B', "join_world", Json{{"p_code", "<invite>"}}},
      {'A', "game_action", Json{{"p_action", "fetch_water"}, {"p_payload", Json::object()}, {"p_request_id", "r-1"}}},
      {'A', "game_action", Json{{"p_action", "fetch_water"}, {"p_payload", Json::object()}, {"p_request_id", "r-1"}}},
      {'B', "game_action", Json{{"p_action", "fetch_water"}, {"p_payload", Json::object()}, {"p_request_id", "r-1"}}},
      {'B', "game_action", Json{{"p_action", "till"}, {"p_payload", Json{{"x", 3}, {"y", 4}}}, {"p_request_id", "r-2"}}},
      {'A', "game_action", Json{{"p_action", "Nope"}, {"p_payload", Json::object()}, {"p_request_id", "r-3"}}},
      {'A', "game_action", Json{{"p_action", "sell"}, {"p_payload", Json{{"item", "x"}}}, {"p_request_id", "r-4"}}},
      {'B', "save_profile_details", Json{{"p_birth_date", "1990-02-03"}, {"p_gender", "male"}}},
      {'B', "session_ping", Json{{"p_room", "kitchen"}}},
      {'A', "get_world_state", Json::object()},
      {'A', "create_invite", Json::object()},
      {'A', "unlink_partner", Json::object()},
      {'B', "get_world_state", Json::object()},
      {'A', "close_world", Json{{"p_confirm", "CLOSE"}}},
  };
  std::string service_code, sandbox_code;
  for (size_t i = 0; i < script.size(); ++i) {
    Step st = script[i];
    // Moved once per step, before either host is called, so both see the same time.
    clock += 1.5;
    Json sargs = st.args, hargs = st.args;
    // The hosts do not have to draw the same invite code, so each one gets back the code from its
    // own create_world answer.
    if (jstr(st.args, "p_code") == "<invite>") {
      hargs["p_code"] = service_code;
      sargs["p_code"] = sandbox_code;
    }
    Json from_service = call(tok(st.who == 'A' ? a : b), st.fn, hargs);
    sandbox_user = st.who == 'A' ? sa : sb;
    Json from_sandbox = sandbox.call_now(st.fn, sargs);
    if (st.fn == "create_world") {
      service_code = jstr(jobj(from_service, "invite"), "code");
      sandbox_code = jstr(jobj(from_sandbox, "invite"), "code");
    }
    EXPECT_EQ(normalised(from_service, names), normalised(from_sandbox, names))
        << "step " << i << " " << st.fn << "\nservice: " << from_service.dump().substr(0, 600)
        << "\nsandbox: " << from_sandbox.dump().substr(0, 600);
  }
}



// The SQLite store with failures on demand.
class FaultyStore : public SqliteStore {
 public:
  using SqliteStore::SqliteStore;
  // While set, begin fails without reaching SQLite, so no transaction is left open.
  bool fail_begin = false;
  // How many of the next write_changes calls report a taken key; each such call lowers it by one.
  int conflicts = 0;
  bool begin() override { return !fail_begin && SqliteStore::begin(); }
  using SqliteStore::write_changes;
  // Nothing is written when a conflict is reported, and the flag together with the false result is
  // what the real store gives for a taken key. The using line above keeps the base's other
  // overloads visible, which this override would otherwise hide.
  bool write_changes(const Json& before, Json& after, const ChangedWorlds& changed, bool& conflict) override {
    if (conflicts > 0) {
      --conflicts;
      conflict = true;
      return false;
    }
    return SqliteStore::write_changes(before, after, changed, conflict);
  }
};

TEST_F(FunctionCalls, StoreFailuresAnswer503AndAKeyConflictRunsOnceMore) {
  FaultyStore faulty(dir + "/faulty.db");
  ASSERT_TRUE(faulty.ok());
  ServerOptions opts;
  opts.clock = [this] { return clock; };
  // The fixture's own svc and store play no part here. The store is declared before this service
  // and so outlives it.
  Service s(game_data(), cfg, faulty, std::string(64, 's'), opts);
  HttpResponse up = s.handle(req("POST", "/auth/v1/signup", Json{{"email", "ann@example.com"}, {"password", "password1"}}));
  ASSERT_EQ(up.status, 200);
  std::string t = tok(body(up));
  auto fn = [&](const std::string& name, const Json& args) { return s.handle(req("POST", "/rest/v1/rpc/" + name, args, t)); };
  ASSERT_TRUE(jbool(body(fn("save_character", Json{{"p_name", "Ann"}, {"p_appearance", Json::object()}})), "ok"));

  faulty.fail_begin = true;
  HttpResponse down = fn("create_world", Json{{"p_name", "Fern Hollow"}});
  EXPECT_EQ(down.status, 503);
  faulty.fail_begin = false;
  // The first write meets a taken key (as when two calls draw the same invite code); the
  // call is run again from a fresh working set and commits once.
  faulty.conflicts = 1;
  Json w = body(fn("create_world", Json{{"p_name", "Fern Hollow"}}));
  ASSERT_TRUE(jbool(w, "ok")) << w.dump();
  Json st = body(fn("get_world_state", Json::object()));
  EXPECT_EQ(jstr(jobj(jobj(st, "state"), "world"), "id"), jstr(jobj(jobj(w, "state"), "world"), "id"));
  // Conflicts that do not go away end in 503, with nothing written.
  faulty.conflicts = 100;
  EXPECT_EQ(fn("create_invite", Json::object()).status, 503);
  faulty.conflicts = 0;
  Json again = body(fn("get_world_state", Json::object()));
  // st was read before the failed create_invite, so an equal invite shows that the call left no
  // trace.
  EXPECT_EQ(jobj(again, "state")["invite"], jobj(st, "state")["invite"]);
}
}  // namespace
}  // namespace tw::service::test
