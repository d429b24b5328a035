// Worlds in the store: a deep payload or an endless request id can neither make a world
// unreadable nor grow the store, a record that cannot be read is kept and refused rather
// than skipped, and no shortcut of the store leaves a record behind what it served.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <random>

#include "service_fixture.hpp"

namespace tw::service::test {
namespace {

// Reads and writes rows beside the service, as an operator's tool would.
struct Raw {
  sqlite3* db = nullptr;
  explicit Raw(const std::string& path) { sqlite3_open(path.c_str(), &db); }
  ~Raw() { sqlite3_close(db); }
  std::string text(const std::string& sql, const std::string& arg = "") {
    sqlite3_stmt* st = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return "<" + std::string(sqlite3_errmsg(db)) + ">";
    if (!arg.empty()) sqlite3_bind_text(st, 1, arg.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
      out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    return out;
  }
  // Every row's first column, in order.
  std::vector<std::string> column(const std::string& sql, const std::vector<std::string>& args) {
    sqlite3_stmt* st = nullptr;
    std::vector<std::string> out;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return out;
    for (size_t i = 0; i < args.size(); ++i)
      sqlite3_bind_text(st, static_cast<int>(i + 1), args[i].c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW)
      out.emplace_back(sqlite3_column_text(st, 0) ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) : "");
    sqlite3_finalize(st);
    return out;
  }
  // The world as stored: its row, with the entries of the lists kept as rows in their places.
  Json world(const std::string& id) {
    Json w;
    if (!parse_json(text("SELECT data FROM worlds WHERE id=?", id), w) || !w.is_object()) return Json();
    for (const char* list : {"events", "memories"}) {
      std::vector<std::string> rows =
          column("SELECT data FROM world_items WHERE world_id=? AND list=? ORDER BY pos", {id, list});
      if (rows.empty()) continue;
      if (!jarr(w, list).empty()) return Json("a list is both inline and in rows");
      Json entries = Json::array();
      for (auto& r : rows) {
        Json e;
        if (!parse_json(r, e)) return Json("an unreadable entry row");
        entries.push_back(std::move(e));
      }
      w[list] = std::move(entries);
    }
    return w;
  }
  void set_world(const std::string& id, const std::string& data) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "UPDATE worlds SET data=?, rev=rev+1 WHERE id=?", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, data.c_str(), static_cast<int>(data.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_finalize(st);
  }
};

std::string nested(int levels) {
  return std::string(static_cast<size_t>(levels), '[') + "1" + std::string(static_cast<size_t>(levels), ']');
}

using StoredWorlds = ServiceTest;

TEST_F(StoredWorlds, ADeepPayloadIsRefusedAndTheWorldSurvivesARestart) {
  Json a = sign_up("ann@example.com"), b = sign_up("ben@example.com");
  std::string wid = couple(a, b);
  Json deep;
  ASSERT_TRUE(parse_stored_json("{\"x\":" + nested(254) + "}", deep));
  Json r = action(tok(a), "fetch_water", deep, "deep-1");
  EXPECT_EQ(jstr(r, "error"), "bad_payload") << r.dump().substr(0, 300);
  EXPECT_TRUE(jbool(action(tok(a), "fetch_water", Json::object(), "plain-1"), "ok"));
  make();  // a restart: the cache is cold and the world is read from its record
  for (const Json* who : {&a, &b}) {
    Json st = call(tok(*who), "get_world_state");
    EXPECT_EQ(jstr(jobj(jobj(st, "state"), "world"), "id"), wid) << st.dump().substr(0, 300);
  }
}

TEST_F(StoredWorlds, EndlessRequestIdsAreRefusedAndNeverLogged) {
  Json a = sign_up("ann@example.com"), b = sign_up("ben@example.com");
  couple(a, b);
  ASSERT_TRUE(jbool(action(tok(a), "fetch_water", Json::object(), "warm-1"), "ok"));
  auto size = [&] {
    std::error_code ec;
    auto s = std::filesystem::file_size(cfg.store_path, ec);
    auto w = std::filesystem::file_size(cfg.store_path + "-wal", ec);
    return static_cast<long>(s + (ec ? 0 : w));
  };
  long start = size();
  std::string logged = Raw(cfg.store_path).text("SELECT count(*) FROM action_log");
  for (int i = 0; i < 1000; ++i) {
    Json r = action(tok(a), "fetch_water", Json::object(), std::to_string(i) + std::string(60000, 'x'));
    ASSERT_EQ(jstr(r, "error"), "bad_request_id") << i;
  }
  EXPECT_EQ(Raw(cfg.store_path).text("SELECT count(*) FROM action_log"), logged);
  EXPECT_LT(size() - start, 1 << 20) << "the store grew with refused ids";
}

TEST_F(StoredWorlds, ARecordThatCannotBeReadIsKeptAndRefusedNeverSkipped) {
  Json a = sign_up("ann@example.com"), b = sign_up("ben@example.com");
  std::string wid = couple(a, b);
  std::string good = Raw(cfg.store_path).text("SELECT data FROM worlds WHERE id=?", wid);
  ASSERT_FALSE(good.empty());
  struct Case {
    const char* name;
    std::string data;
    bool readable;
  };
  // Deeper than anything taken from the network, yet written by this program: still read.
  std::string deep_text = good;
  deep_text.insert(deep_text.size() - 1, ",\"deep\":" + nested(300));
  std::vector<Case> cases = {
      {"nested 300 levels", deep_text, true},
      {"cut short", good.substr(0, good.size() / 2), false},
      {"not an object", "[1,2,3]", false},
      {"not JSON", "\x01garbage", false},
  };
  for (auto& c : cases) {
    svc.reset();
    store.reset();
    Raw(cfg.store_path).set_world(wid, c.data);
    make();
    int status = 0;
    Json st = call(tok(a), "get_world_state", Json::object(), &status);
    if (c.readable) {
      EXPECT_EQ(status, 200) << c.name;
      EXPECT_EQ(jstr(jobj(jobj(st, "state"), "world"), "id"), wid) << c.name << ": " << st.dump().substr(0, 200);
      continue;
    }
    EXPECT_EQ(status, 503) << c.name << ": " << st.dump().substr(0, 200);
    // Nothing may treat the world as gone: no new world, no leaving, no joining, no action.
    for (const char* fn : {"create_world", "close_world", "unlink_partner", "game_action"}) {
      Json args = Json{{"p_name", "Again"}, {"p_confirm", "CLOSE"}, {"p_action", "fetch_water"},
                       {"p_payload", Json::object()}, {"p_request_id", std::string("r-") + fn}};
      int s2 = 0;
      Json ans = call(tok(std::string(fn) == "unlink_partner" ? b : a), fn, args, &s2);
      EXPECT_FALSE(jbool(ans, "ok")) << c.name << " " << fn << ": " << ans.dump().substr(0, 200);
    }
    svc.reset();
    store.reset();
    Raw raw(cfg.store_path);
    EXPECT_EQ(raw.text("SELECT data FROM worlds WHERE id=?", wid), c.data) << c.name << ": the record was changed";
    EXPECT_EQ(raw.text("SELECT world_id FROM memberships WHERE user_id=?", uid(a)), wid) << c.name;
    EXPECT_EQ(raw.text("SELECT world_id FROM memberships WHERE user_id=?", uid(b)), wid) << c.name;
    EXPECT_EQ(raw.text("SELECT count(*) FROM worlds"), "1") << c.name;
    raw.set_world(wid, good);
    make();
  }
}

// After every commit, each world the call had loaded is exactly what its stored record
// holds: whatever the store skipped, the rows equal what a full rewrite would store.
class CheckingStore : public SqliteStore {
 public:
  using SqliteStore::SqliteStore;
  using SqliteStore::write_changes;
  std::string path;
  int checked = 0;
  std::vector<std::string> stale;
  bool write_changes(const Json& before, Json& after, const ChangedWorlds& changed, bool& conflict) override {
    _worlds = jobj(after, "worlds");
    return SqliteStore::write_changes(before, after, changed, conflict);
  }
  bool commit() override {
    if (!SqliteStore::commit()) return false;
    Raw raw(path);
    for (auto it = _worlds.begin(); it != _worlds.end(); ++it) {
      ++checked;
      if (raw.world(it.key()) != it.value()) stale.push_back(it.key());
    }
    _worlds = Json::object();
    return true;
  }

 private:
  Json _worlds = Json::object();
};

TEST_F(StoredWorlds, AWorldLeftAloneIsWhatAFullRewriteWouldStore) {
  svc.reset();
  store.reset();
  auto checking = std::make_unique<CheckingStore>(cfg.store_path);
  checking->path = cfg.store_path;
  CheckingStore* c = checking.get();
  store = std::move(checking);
  ServerOptions opts;
  opts.clock = [this] { return clock; };
  opts.random = [this] { return draws = draws * 6364136223846793005ULL + 1442695040888963407ULL; };
  svc = std::make_unique<Service>(game_data(), cfg, *store, std::string(64, 's'), opts);

  Json a = sign_up("ann@example.com"), b = sign_up("ben@example.com");
  couple(a, b);
  std::mt19937 rng(7);
  struct Call {
    std::string fn;
    Json args;
  };
  std::vector<Call> calls = {
      {"game_action", Json{{"p_action", "fetch_water"}, {"p_payload", Json::object()}}},
      {"game_action", Json{{"p_action", "till"}, {"p_payload", Json{{"x", 3}, {"y", 4}}}}},
      {"game_action", Json{{"p_action", "sell"}, {"p_payload", Json{{"item", "x"}}}}},
      {"game_action", Json{{"p_action", "Nope"}, {"p_payload", Json::object()}}},
      {"get_world_state", Json::object()},
      {"session_ping", Json{{"p_room", "kitchen"}}},
      {"save_profile_details", Json{{"p_birth_date", "1990-02-03"}, {"p_gender", "male"}}},
      {"create_invite", Json::object()},
      {"save_character", Json{{"p_name", "Ann"}, {"p_appearance", Json::object()}}},
  };
  for (int i = 0; i < 120; ++i) {
    clock += 0.5 + (rng() % 4000) / 1000.0;
    Call call_ = calls[rng() % calls.size()];
    if (call_.fn == "game_action") {
      // Now and then an id that was used already: the replay must change nothing.
      call_.args["p_request_id"] = "r-" + std::to_string(rng() % 3 == 0 ? i / 2 : i);
    }
    call(tok(rng() % 2 ? a : b), call_.fn, call_.args);
  }
  EXPECT_GT(c->checked, 100);
  EXPECT_TRUE(c->stale.empty()) << c->stale.size() << " calls left a world's record behind what was served";
  // And a cold start serves the same state as the warm cache did.
  Json warm = call(tok(a), "get_world_state");
  make();
  EXPECT_EQ(call(tok(a), "get_world_state"), warm);
}

// A call reads only as many of the player's recent log entries as the rate limit can count,
// and the limit still holds exactly: the 41st action inside ten seconds is refused, and
// actions are taken again as the oldest entries leave the window.
TEST_F(StoredWorlds, TheRateLimitHoldsOnTheNewestEntriesAlone) {
  Json a = sign_up("ann@example.com"), b = sign_up("ben@example.com");
  couple(a, b);
  int n = 0;
  auto act = [&] {
    Json args{{"p_action", "note"}, {"p_payload", Json{{"text", "hi " + std::to_string(n)}}},
              {"p_request_id", "rate-" + std::to_string(n++)}};
    Json r = call(tok(a), "game_action", args);
    return jbool(r, "ok") ? std::string("ok") : jstr(r, "error");
  };
  const double start = clock;
  for (int i = 0; i < 40; ++i) {
    clock = start + 0.1 * i;
    ASSERT_EQ(act(), "ok") << "action " << i;
  }
  clock = start + 4.0;
  EXPECT_EQ(act(), "slow_down");
  // Refused attempts count too; once the first two entries have left the window, one more.
  clock = start + 10.15;
  EXPECT_EQ(act(), "ok");
  clock = start + 10.16;
  EXPECT_EQ(act(), "slow_down") << "the window is full again";
  clock = start + 30.0;
  EXPECT_EQ(act(), "ok");
}

}  // namespace
}  // namespace tw::service::test
