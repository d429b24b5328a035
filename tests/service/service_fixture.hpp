/*
 * Drives the service in process: a helper builds an HttpRequest, Service::handle answers it and
 * the body is parsed back to Json. SetUp completes the config before make opens the store and
 * builds the service on top of it, and teardown goes the other way. Sign-up yields the session
 * whose token and user id later calls use. For channels, the hub's callback appends to a Socket's
 * frames, which the test then reads.
 */
#pragma once
// A service over a temporary SQLite store and the packaged game data, with a clock the test
// moves, and channel sockets that collect what the hub sends them.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/game_data.hpp"
#include "core/json.hpp"
#include "service/service.hpp"
#include "service/sqlite_store.hpp"
#include "support/temp_dir.hpp"

namespace tw::service::test {

// The static's initialiser loads the data on the first call only; later fixtures in the same
// process share it.
inline const GameData& game_data() {
  static GameData data = [] {
    GameData d;
    d.load_all(TANSY_SOURCE_DIR);
    return d;
  }();
  return data;
}

struct Socket {
  ChannelHub::ConnId id = 0;
  std::vector<Json> frames;
  std::vector<Json> take() {
    auto out = std::move(frames);
    // A moved-from vector is valid but its contents are unspecified, so the clear makes sure the
    // next take starts from nothing.
    frames.clear();
    return out;
  }
  // The broadcasts (event name, inner payload) received so far.
  std::vector<Json> broadcasts() const {
    std::vector<Json> out;
    for (auto& f : frames)
      if (jstr(f, "event") == "broadcast") out.push_back(jobj(f, "payload"));
    return out;
  }
  bool has(const std::string& event) const {
    for (auto& f : frames)
      if (jstr(f, "event") == event) return true;
    return false;
  }
};

class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cfg.data_dir = dir;
    cfg.password_iterations = 1000;
    cfg.finish();
    make();
  }
  void TearDown() override {
    // The service was given a reference to the store, so it has to go first.
    svc.reset();
    store.reset();
  }
  // Also called by a test that has changed cfg and wants a service built from it. It reopens the
  // same store path. If the store does not open, svc stays null; GoogleTest skips the test body
  // when that happens during SetUp.
  void make() {
    svc.reset();
    store.reset();
    store = std::make_unique<SqliteStore>(cfg.store_path);
    ASSERT_TRUE(store->ok()) << store->error();
    ServerOptions opts;
    opts.clock = [this] { return clock; };
    // A linear congruential step that wraps at 64 bits, so a given starting value of draws always
    // yields the same sequence.
    opts.random = [this] { return draws = draws * 6364136223846793005ULL + 1442695040888963407ULL; };
    svc = std::make_unique<Service>(game_data(), cfg, *store, std::string(64, 's'), opts);
  }

  HttpRequest req(const std::string& method, const std::string& path, const Json& body,
                  const std::string& token = "", const std::string& query = "") {
    HttpRequest r;
    r.method = method;
    r.path = path;
    r.query = parse_query(query);
    r.headers["apikey"] = cfg.anon_key;
    r.headers["content-type"] = "application/json";
    if (!token.empty()) r.headers["authorization"] = "Bearer " + token;
    // A null body is sent as an empty string, not as the text "null".
    r.body = body.is_null() ? "" : body.dump();
    r.client_address = "127.0.0.1";
    return r;
  }
  static Json body(const HttpResponse& r) {
    Json j;
    if (!parse_json(r.body, j)) return Json();
    return j;
  }
  // POST and the parsed body; the status goes to `status`.
  Json post(const std::string& path, const Json& b, const std::string& token = "", int* status = nullptr,
            const std::string& query = "") {
    HttpResponse r = svc->handle(req("POST", path, b, token, query));
    if (status) *status = r.status;
    return body(r);
  }
  Json call(const std::string& token, const std::string& fn, const Json& args = Json::object(), int* status = nullptr) {
    return post("/rest/v1/rpc/" + fn, args, token, status);
  }
  Json action(const std::string& token, const std::string& name, const Json& payload, const std::string& rid) {
    return call(token, "game_action", Json{{"p_action", name}, {"p_payload", payload}, {"p_request_id", rid}});
  }
  // Signs a new e-mail account up; answers the session body.
  Json sign_up(const std::string& email, const std::string& password = "password1") {
    int st = 0;
    Json s = post("/auth/v1/signup", Json{{"email", email}, {"password", password}}, "", &st);
    // ASSERT macros need a void function, so helpers that return a value use EXPECT and carry on
    // after a failure.
    EXPECT_EQ(st, 200) << s.dump();
    return s;
  }
  static std::string tok(const Json& session) { return jstr(session, "access_token"); }
  static std::string uid(const Json& session) { return jstr(jobj(session, "user"), "id"); }

  // A couple in one world: A founded it, B joined by code. Answers the world id.
  std::string couple(const Json& a, const Json& b) {
    Json look = Json::object();
    EXPECT_TRUE(jbool(call(tok(a), "save_character", Json{{"p_name", "Ann"}, {"p_appearance", look}}), "ok"));
    EXPECT_TRUE(jbool(call(tok(b), "save_character", Json{{"p_name", "Ben"}, {"p_appearance", look}}), "ok"));
    Json w = call(tok(a), "create_world", Json{{"p_name", "Fern Hollow"}});
    EXPECT_TRUE(jbool(w, "ok")) << w.dump();
    Json j = call(tok(b), "join_world", Json{{"p_code", jstr(jobj(w, "invite"), "code")}});
    EXPECT_TRUE(jbool(j, "ok")) << j.dump();
    return jstr(jobj(jobj(w, "state"), "world"), "id");
  }

  Socket& socket() {
    // Held by pointer so that the address captured by the hub's callback, and the reference handed
    // to the test, survive growth of the vector.
    sockets.push_back(std::make_unique<Socket>());
    Socket* s = sockets.back().get();
    s->id = svc->hub().open([s](const std::string& text) {
      Json f;
      if (parse_json(text, f)) s->frames.push_back(f);
    });
    return *s;
  }
  void send(Socket& s, const std::string& topic, const std::string& event, const Json& payload,
            const std::string& ref = "1") {
    Json f = Json::object();
    f["topic"] = topic;
    f["event"] = event;
    f["payload"] = payload;
    f["ref"] = ref;
    f["join_ref"] = "1";
    svc->hub().receive(s.id, f.dump());
  }
  // Joins the world topic; answers the reply's status.
  std::string join(Socket& s, const std::string& world_id, const std::string& token) {
    // Drops earlier frames so that an old phx_reply is not taken for this one. The reply is looked
    // for as soon as send returns, and no reply gives an empty status.
    s.frames.clear();
    send(s, "realtime:world:" + world_id, "phx_join", Json{{"access_token", token}});
    for (auto& f : s.frames)
      if (jstr(f, "event") == "phx_reply") return jstr(jobj(f, "payload"), "status");
    return "";
  }

  testing::TempDir temp;
  // Initialised from temp, so it must stay declared after it.
  const std::string dir = temp.path;
  ServiceConfig cfg;
  // Above 1e9, the limit over which normalised in service_test.cpp replaces a number with
  // "<time>".
  double clock = 1.9e9;
  uint64_t draws = 12345;
  std::unique_ptr<SqliteStore> store;
  std::unique_ptr<Service> svc;
  std::vector<std::unique_ptr<Socket>> sockets;
};

}  // namespace tw::service::test
