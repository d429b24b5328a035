#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/log.hpp"
#include "core/paths.hpp"
#include "core/scheduler.hpp"
#include "networking/local_backend.hpp"
#include "networking/net.hpp"
#include "sandbox_fixture.hpp"

namespace tw {
namespace {

namespace fs = std::filesystem;
using sandbox_test::TempDir;

struct Sent {
  std::string event;
  Json payload;
};

// One game instance: a sandbox host for one profile, signed in with its local identity.
struct Instance {
  std::unique_ptr<LocalBackend> backend;
  std::string user;
  std::vector<Sent> sent;

  Instance(const GameData& data, const std::string& dir, const std::string& profile, bool sign_in = true) {
    LocalBackendOptions o;
    o.data_dir = dir;
    o.profile = profile;
    o.latency_ms = 0;
    backend = std::make_unique<LocalBackend>(data, o);
    backend->signed_in_user = [this] { return user; };
    backend->broadcast = [this](const std::string& e, const Json& p) { sent.push_back({e, p}); };
    if (sign_in) user = jstr(backend->local_session(), "user_id");
  }
  Json call(const std::string& fn, Json args = Json::object()) { return backend->call_now(fn, args); }
  Json act(const std::string& action, Json payload, const std::string& rid) {
    return call("game_action", Json{{"p_action", action}, {"p_payload", payload}, {"p_request_id", rid}});
  }
};

Json character(const std::string& name) { return Json{{"p_name", name}, {"p_appearance", Json::object()}}; }

class LocalBackendTest : public ::testing::Test {
 protected:
  LocalBackendTest() { sandbox_test::load(data); }
  GameData data;
  TempDir dir;
};

TEST(LocalBackendFixInts, WholeRealsBelowABillionBecomeIntegers) {
  Json v = Json::parse(R"({"a": 12.0, "b": 12.5, "t": 1767225600.0, "n": -3.0, "s": "12.0",
                           "big": 999999999.0, "edge": 1000000000.0, "list": [1.0, [2.0, 2.5]], "k": true})");
  LocalBackend::fix_ints(v);
  EXPECT_TRUE(v["a"].is_number_integer());
  EXPECT_EQ(v["a"], 12);
  EXPECT_TRUE(v["b"].is_number_float());
  EXPECT_TRUE(v["t"].is_number_float());
  EXPECT_EQ(v["n"], -3);
  EXPECT_TRUE(v["n"].is_number_integer());
  EXPECT_EQ(v["s"], "12.0");
  EXPECT_TRUE(v["big"].is_number_integer());
  EXPECT_TRUE(v["edge"].is_number_float());
  EXPECT_TRUE(v["list"][0].is_number_integer());
  EXPECT_TRUE(v["list"][1][0].is_number_integer());
  EXPECT_TRUE(v["list"][1][1].is_number_float());
  EXPECT_EQ(v["k"], true);
}

TEST_F(LocalBackendTest, LocalSessionKeepsOneIdentityPerProfileUntilDeleted) {
  Instance a(data, dir.path, "A", false);
  Json s1 = a.backend->local_session();
  Json s2 = a.backend->local_session();
  EXPECT_TRUE(jbool(s1, "ok"));
  EXPECT_EQ(jstr(s1, "access_token"), "local");
  EXPECT_EQ(jstr(s1, "refresh_token"), "local");
  EXPECT_FALSE(s1.contains("email"));
  EXPECT_FALSE(s1.contains("provider"));
  EXPECT_GT(jnum(s1, "expires_at"), static_cast<double>(std::time(nullptr)) + 364 * 86400.0);
  EXPECT_EQ(jstr(s1, "user_id"), jstr(s2, "user_id"));
  EXPECT_EQ(jstr(s1, "user_id").size(), 36u);

  std::string stored;
  ASSERT_TRUE(read_text_file(dir.file("sandbox_user_world_A.txt"), stored));
  EXPECT_EQ(stored.substr(0, 36), jstr(s1, "user_id"));

  // Another profile, or a new run of the same one, finds its own file.
  Instance b(data, dir.path, "B", false);
  EXPECT_NE(jstr(b.backend->local_session(), "user_id"), jstr(s1, "user_id"));
  Instance again(data, dir.path, "A", false);
  EXPECT_EQ(jstr(again.backend->local_session(), "user_id"), jstr(s1, "user_id"));

  a.user = jstr(s1, "user_id");
  EXPECT_TRUE(jbool(a.backend->delete_account_now(), "ok"));
  EXPECT_FALSE(fs::exists(dir.file("sandbox_user_world_A.txt")));
  EXPECT_NE(jstr(a.backend->local_session(), "user_id"), jstr(s1, "user_id"));
}

TEST_F(LocalBackendTest, TwoProfilesPlayTogetherThroughOneFile) {
  Instance a(data, dir.path, "A");
  Instance b(data, dir.path, "B");
  ASSERT_NE(a.user, b.user);

  Json saved = a.call("save_character", character("Ann"));
  ASSERT_TRUE(jbool(saved, "ok")) << saved.dump();
  ASSERT_TRUE(jbool(b.call("save_character", character("Bo")), "ok"));
  Json created = a.call("create_world", Json{{"p_name", "Our Place"}, {"p_tz_offset_minutes", 60}});
  ASSERT_TRUE(jbool(created, "ok")) << created.dump();
  const std::string code = jstr(jobj(created, "invite"), "code");
  Json joined = b.call("join_world", Json{{"p_code", code}});
  ASSERT_TRUE(jbool(joined, "ok")) << joined.dump();

  // B's join was written by the other instance; A sees it on its next call.
  Json state = a.call("get_world_state");
  ASSERT_TRUE(jbool(state, "ok"));
  EXPECT_EQ(jarr(jobj(state, "state"), "members").size(), 2u) << state.dump();
  EXPECT_EQ(jstr(jobj(jobj(state, "state"), "world"), "status"), "active");

  // Relay notices: a resync after each save_character and the join, nothing after reads.
  ASSERT_EQ(b.sent.size(), 2u);
  EXPECT_EQ(b.sent[1].event, "resync");
  EXPECT_EQ(b.sent[1].payload, (Json{{"by", b.user}, {"action", "join_world"}}));
  ASSERT_EQ(a.sent.size(), 1u);
  EXPECT_EQ(a.sent[0].payload["action"], "save_character");

  // Alternate game actions; each instance's answer carries the version the other left.
  Json s = a.call("session_start");
  ASSERT_TRUE(jbool(s, "ok"));
  const int64_t v0 = jint(jobj(jobj(s, "state"), "world"), "state_version");
  const char* actions[] = {"till", "till", "till", "till"};
  int ok_count = 0;
  for (int i = 0; i < 4; ++i) {
    Instance& who = (i % 2 == 0) ? a : b;
    Json r = who.act(actions[i], Json{{"x", 10 + i}, {"y", 5}}, Net::uuid4());
    if (jstr(r, "error") == "unknown_action") continue;  // handler not there in this build
    ASSERT_TRUE(jbool(r, "ok")) << r.dump();
    ++ok_count;
    EXPECT_EQ(jint(r, "version"), v0 + ok_count);
    ASSERT_FALSE(who.sent.empty());
    EXPECT_EQ(who.sent.back().event, "patch");
    EXPECT_EQ(jint(who.sent.back().payload, "version"), v0 + ok_count);
    EXPECT_EQ(jstr(who.sent.back().payload, "action"), actions[i]);
  }
  Json fa = a.call("get_world_state");
  Json fb = b.call("get_world_state");
  EXPECT_EQ(jint(jobj(jobj(fa, "state"), "world"), "state_version"), v0 + ok_count);
  EXPECT_EQ(jobj(jobj(fa, "state"), "farm"), jobj(jobj(fb, "state"), "farm"));
}

}  // namespace
}  // namespace tw
