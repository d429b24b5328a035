// The lists of a world that only grow (feed events, memories) are stored an entry a row: an
// action writes its new entries, yet the record read back, cold or cached, is always the
// world as the call left it, and a store of the first schema comes over unchanged.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <random>

#include "service/sqlite_store.hpp"
#include "support/temp_dir.hpp"

namespace tw::service::test {
namespace {

struct RawDb {
  sqlite3* db = nullptr;
  explicit RawDb(const std::string& path) { sqlite3_open(path.c_str(), &db); }
  ~RawDb() { sqlite3_close(db); }
  void exec(const std::string& sql) { sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); }
  std::vector<std::string> column(const std::string& sql, const std::vector<std::string>& args = {}) {
    sqlite3_stmt* st = nullptr;
    std::vector<std::string> out;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return {"<" + std::string(sqlite3_errmsg(db)) + ">"};
    for (size_t i = 0; i < args.size(); ++i)
      sqlite3_bind_text(st, static_cast<int>(i + 1), args[i].c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW)
      out.emplace_back(sqlite3_column_text(st, 0) ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) : "");
    sqlite3_finalize(st);
    return out;
  }
};

Json event(int64_t id) { return Json{{"id", id}, {"kind", "harvest"}, {"payload", Json{{"n", id}}}}; }
Json memory(const std::string& id) { return Json{{"id", id}, {"title", "A day " + id}}; }

Json new_world() {
  Json w = Json::object();
  w["id"] = "w1";
  w["name"] = "Pine";
  w["state_version"] = 1;
  w["members"] = Json::array({Json{{"user_id", "u1"}}});
  w["events"] = Json::array();
  w["memories"] = Json::array();
  w["coins"] = 10;
  return w;
}

// Stores u1's membership and the world as a call that founded it would.
void found_world(SqliteStore& s, const Json& world) {
  WorkingSetQuery q;
  q.user = "u1";
  Json ws;
  ASSERT_TRUE(s.begin());
  ASSERT_TRUE(s.load_working_set(q, ws));
  Json after = ws;
  after["memberships"]["u1"] = "w1";
  after["worlds"]["w1"] = world;
  bool conflict = false;
  ASSERT_TRUE(s.write_changes(ws, after, ChangedWorlds{}, conflict));
  ASSERT_TRUE(s.commit());
}

// One call through the store as the service makes it: lent, changed, written, committed.
void commit_world(SqliteStore& s, const std::function<void(Json&)>& change) {
  WorkingSetQuery q;
  q.user = "u1";
  Json lent;
  ASSERT_TRUE(s.begin());
  ASSERT_TRUE(s.load_working_set(q, lent));
  Json before = lent;
  change(lent["worlds"]["w1"]);
  bool conflict = false;
  ASSERT_TRUE(s.write_changes(before, lent, ChangedWorlds{}, conflict));
  ASSERT_TRUE(s.commit());
}

Json read_world(SqliteStore& s) {
  WorkingSetQuery q;
  q.user = "u1";
  Json ws;
  EXPECT_TRUE(s.load_working_set(q, ws));
  return ws["worlds"]["w1"];
}

TEST(WorldItems, EverySequenceOfListChangesReadsBackAsTheWorldItLeft) {
  testing::TempDir temp;
  const std::string path = temp.file("items.db");
  SqliteStore s(path);
  ASSERT_TRUE(s.ok()) << s.error();
  found_world(s, new_world());
  if (HasFatalFailure()) return;
  std::mt19937 rng(11);
  int64_t next_event = 1;
  int next_memory = 1;
  Json expect = new_world();
  // Mostly what the game does (new events trimmed to a cap, new memories first), now and then
  // what it never does, which must still be stored right.
  const char* kinds[] = {"append and trim", "append and trim", "append and trim", "append and trim", "prepend",
                         "prepend", "prepend", "untouched lists", "drop from the middle",
                         "an entry without an id", "clear", "list replaced by a number", "list key removed",
                         "list key back"};
  for (int step = 0; step < 300; ++step) {
    const std::string kind = kinds[rng() % (sizeof kinds / sizeof *kinds)];
    auto change = [&](Json& w) {
      Json& ev = w["events"];
      Json& mem = w["memories"];
      if (kind == "append and trim" && ev.is_array()) {
        for (unsigned n = 1 + rng() % 3; n > 0; --n) ev.push_back(event(next_event++));
        if (ev.size() > 12) ev.erase(ev.begin(), ev.end() - 12);
      } else if (kind == "prepend" && mem.is_array()) {
        mem.insert(mem.begin(), memory("m" + std::to_string(next_memory++)));
      } else if (kind == "untouched lists") {
        w["coins"] = jint(w, "coins") + 1;
      } else if (kind == "drop from the middle" && ev.is_array() && ev.size() > 2) {
        ev.erase(ev.begin() + 1);
      } else if (kind == "an entry without an id" && mem.is_array()) {
        mem.push_back(Json{{"kind", "odd"}});
      } else if (kind == "clear") {
        mem = Json::array();
      } else if (kind == "list replaced by a number") {
        mem = 7;
      } else if (kind == "list key removed") {
        w.erase("memories");
      } else if (kind == "list key back" && !w.contains("memories")) {
        w["memories"] = Json::array({memory("m" + std::to_string(next_memory++))});
      }
      expect = w;
    };
    commit_world(s, change);
    ASSERT_EQ(read_world(s), expect) << "cached, after " << kind << " at step " << step;
    SqliteStore cold(path);
    ASSERT_EQ(read_world(cold), expect) << "cold, after " << kind << " at step " << step;
    // Each entry is one row, and the row holds no copy of a list.
    RawDb raw(path);
    const Json& ev = jget(expect, "events");
    EXPECT_EQ(raw.column("SELECT count(*) FROM world_items WHERE list='events'")[0],
              std::to_string(ev.is_array() ? ev.size() : 0)) << kind;
    Json row;
    ASSERT_TRUE(parse_json(raw.column("SELECT data FROM worlds")[0], row));
    EXPECT_TRUE(jarr(row, "events").empty()) << kind;
  }
}

TEST(WorldItems, AStoreOfTheFirstSchemaComesOverEntryForEntry) {
  testing::TempDir temp;
  const std::string path = temp.file("old.db");
  Json world = new_world();
  for (int64_t i = 1; i <= 5; ++i) world["events"].push_back(event(i));
  world["memories"] = Json::array({memory("b"), memory("a")});
  world["after"] = "the lists keep their places";
  {
    SqliteStore s(path);
    ASSERT_TRUE(s.ok());
  }
  {
    // The first schema had no entry rows: the lists lived inside the world's record.
    RawDb raw(path);
    raw.exec("DROP TABLE world_items");
    raw.exec("INSERT INTO worlds (id, name, state_version, rev, data) VALUES ('w1', 'Pine', 1, 0, '" +
             world.dump() + "')");
    raw.exec("INSERT INTO worlds (id, name, state_version, rev, data) VALUES ('w2', '', 0, 0, 'not json')");
    raw.exec("INSERT INTO memberships (user_id, world_id) VALUES ('u1', 'w1')");
    raw.exec("PRAGMA user_version=1");
  }
  SqliteStore s(path);
  ASSERT_TRUE(s.ok()) << s.error();
  EXPECT_EQ(s.schema_version(), 2);
  Json back = read_world(s);
  EXPECT_EQ(back.dump(), world.dump()) << "same entries, same key order";
  RawDb raw(path);
  EXPECT_EQ(raw.column("SELECT count(*) FROM world_items WHERE world_id='w1'")[0], "7");
  EXPECT_EQ(raw.column("SELECT data FROM worlds WHERE id='w2'")[0], "not json") << "an unreadable record stays as it was";
  // The first new entry after the move writes one row.
  commit_world(s, [](Json& w) { w["events"].push_back(event(6)); });
  EXPECT_EQ(raw.column("SELECT count(*) FROM world_items WHERE world_id='w1'")[0], "8");
  SqliteStore cold(path);
  EXPECT_EQ(jarr(read_world(cold), "events").size(), 6u);
}

TEST(WorldItems, AnUnreadableEntryRowRefusesTheWorldAndKeepsIt) {
  testing::TempDir temp;
  const std::string path = temp.file("bad.db");
  {
    SqliteStore s(path);
    Json world = new_world();
    world["events"].push_back(event(1));
    found_world(s, world);
    if (HasFatalFailure()) return;
  }
  RawDb(path).exec("UPDATE world_items SET data='{cut' WHERE list='events'");
  SqliteStore s(path);
  WorkingSetQuery q;
  q.user = "u1";
  Json ws;
  EXPECT_FALSE(s.load_working_set(q, ws)) << "a world missing an entry is never served";
  EXPECT_EQ(RawDb(path).column("SELECT data FROM world_items")[0], "{cut");
}

}  // namespace
}  // namespace tw::service::test
