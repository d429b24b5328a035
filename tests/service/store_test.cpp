/*
 * Tests SqliteStore directly, without a service above it. Most tests follow the path a call takes:
 * begin, load a working set, edit a copy, pass both versions to write_changes, then commit or roll
 * back. A further load, or a second store on the same file, shows what was really kept. The others
 * open files that the store must refuse.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <sqlite3.h>

#include "service/sqlite_store.hpp"
#include "service_fixture.hpp"

namespace tw::service::test {
namespace {

std::string read_all(const std::string& path) {
  // Binary mode leaves line endings alone, so the result can be compared byte for byte with what
  // was written.
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A small world row with u1 as its only member; the tests vary the version to tell one state from
// another.
Json world_row(const std::string& id, int version) {
  return Json{{"id", id}, {"name", "W"}, {"state_version", version},
              {"members", Json::array({Json{{"user_id", "u1"}}})}};
}

TEST(SqliteStore, CreatesSchemaAndReopensIt) {
  testing::TempDir temp;
  const std::string dir = temp.path;
  std::string path = dir + "/s.db";
  {
    // The inner scope closes this store, so the one opened below has to find the account in the
    // file.
    SqliteStore s(path);
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_EQ(s.schema_version(), SqliteStore::kSchemaVersion);
    Account a;
    a.id = "u1";
    a.email = "a@b.co";
    ASSERT_TRUE(s.add_account(a, 1.0));
  }
  SqliteStore again(path);
  ASSERT_TRUE(again.ok());
  ASSERT_TRUE(again.account_by_email("a@b.co"));
}

TEST(SqliteStore, RefusesForeignDamagedAndNewerFilesAndLeavesThemAlone) {
  testing::TempDir temp;
  const std::string dir = temp.path;
  struct Case {
    const char* name;
    std::string content;
  };
  // The last case passes the length 16 so that the literal's NUL is kept; without it the string
  // would end after 15 characters. The file then opens with SQLite's real header text, followed by
  // 4000 bytes of filler, so a check of the header text alone would accept it.
  std::vector<Case> cases = {{"text.db", "this is not a database at all, just some words\n"},
                             {"byte.db", "x"},
                             {"long.db", std::string(9000, 'z')},
                             {"half.db", std::string("SQLite format 3\0", 16) + std::string(4000, 'x')}};
  for (auto& c : cases) {
    std::string p = dir + "/" + c.name;
    {
      // The stream's scope ends before the store opens the file, so the content has been flushed
      // by then.
      std::ofstream out(p, std::ios::binary);
      out << c.content;
    }
    SqliteStore s(p);
    EXPECT_FALSE(s.ok()) << c.name;
    EXPECT_NE(s.error().find(p), std::string::npos) << s.error();
    EXPECT_EQ(read_all(p), c.content) << c.name << " was changed";
  }
}

TEST(SqliteStore, RefusesASchemaNewerThanItKnows) {
  testing::TempDir temp;
  const std::string dir = temp.path;
  std::string p = dir + "/n.db";
  {
    // Creates a file with the current schema and closes it, which leaves the version number as the
    // only thing wrong with it later.
    SqliteStore s(p);
    ASSERT_TRUE(s.ok());
  }
  {
    // A raw bump of the version, as a later release would leave it.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "PRAGMA user_version=99", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  SqliteStore s(p);
  EXPECT_FALSE(s.ok());
  EXPECT_NE(s.error().find("newer"), std::string::npos) << s.error();
}

TEST(SqliteStore, WritesExactlyTheChangedRowsAndLoadsThemBack) {
  testing::TempDir temp;
  const std::string dir = temp.path;
  SqliteStore s(dir + "/w.db");
  ASSERT_TRUE(s.ok());
  Json empty;
  WorkingSetQuery q;
  q.user = "u1";
  ASSERT_TRUE(s.begin());
  // The loaded set is the "before" side of the write, so it must be taken before any edits.
  ASSERT_TRUE(s.load_working_set(q, empty));
  Json after = empty;
  after["users"]["u1"] = Json{{"character", Json{{"name", "Ann"}}}};
  after["memberships"]["u1"] = "w1";
  after["worlds"]["w1"] = world_row("w1", 1);
  after["invites"]["PINE-ABC"] = Json{{"world_id", "w1"}, {"expires_at", 2e9}};
  // Belongs to w2, a world u1 is not in. It is written along with the rest but must not come back
  // when u1's set is loaded.
  after["invites"]["MOSS-XYZ"] = Json{{"world_id", "w2"}, {"expires_at", 2e9}};
  bool conflict = false;
  ASSERT_TRUE(s.write_changes(empty, after, conflict));
  ASSERT_TRUE(s.commit());

  Json ws;
  ASSERT_TRUE(s.begin());
  ASSERT_TRUE(s.load_working_set(q, ws));
  EXPECT_EQ(ws["users"]["u1"]["character"]["name"], "Ann");
  EXPECT_EQ(ws["worlds"]["w1"]["state_version"], 1);
  EXPECT_TRUE(ws["invites"].contains("PINE-ABC"));
  EXPECT_FALSE(ws["invites"].contains("MOSS-XYZ")) << "another world's invite is outside the working set";
  // Change the world, drop the invite.
  Json next = ws;
  next["worlds"]["w1"]["state_version"] = 2;
  next["invites"].erase("PINE-ABC");
  // Rows are compared between the two sets: a changed value is an update, and a key missing from
  // the second set is a deletion.
  ASSERT_TRUE(s.write_changes(ws, next, conflict));
  ASSERT_TRUE(s.commit());

  Json again;
  ASSERT_TRUE(s.begin());
  ASSERT_TRUE(s.load_working_set(q, again));
  // This transaction was only for reading, so there is nothing to commit.
  s.rollback();
  EXPECT_EQ(again["worlds"]["w1"]["state_version"], 2);
  EXPECT_FALSE(again["invites"].contains("PINE-ABC"));
  EXPECT_GE(s.cache_hits(), 1) << "an unchanged committed world is served from the cache";
}

TEST(SqliteStore, ANewRowUnderATakenKeyIsAConflictNotAnOverwrite) {
  testing::TempDir temp;
  const std::string dir = temp.path;
  SqliteStore s(dir + "/c.db");
  Json empty;
  WorkingSetQuery q;
  q.user = "u1";
  ASSERT_TRUE(s.begin());
  ASSERT_TRUE(s.load_working_set(q, empty));
  Json first = empty;
  first["invites"]["PINE-ABC"] = Json{{"world_id", "w1"}, {"expires_at", 2e9}};
  bool conflict = false;
  ASSERT_TRUE(s.write_changes(empty, first, conflict));
  ASSERT_TRUE(s.commit());
  // Another call that never saw that row draws the same code.
  Json second = empty;
  second["invites"]["PINE-ABC"] = Json{{"world_id", "w9"}, {"expires_at", 2e9}};
  ASSERT_TRUE(s.begin());
  EXPECT_FALSE(s.write_changes(empty, second, conflict));
  EXPECT_TRUE(conflict);
  s.rollback();
  Json ws;
  // u1 has no membership in this test, so the invite is requested by its code.
  q.invite_code = "PINE-ABC";
  ASSERT_TRUE(s.begin());
  ASSERT_TRUE(s.load_working_set(q, ws));
  s.rollback();
  // Still w1 and not w9, so the refused write did not replace the row.
  EXPECT_EQ(ws["invites"]["PINE-ABC"]["world_id"], "w1");
}

TEST(SqliteStore, SweepDropsSpentInvitesAndOldLogEntries) {
  testing::TempDir temp;
  const std::string dir = temp.path;
  SqliteStore s(dir + "/sw.db");
  Json empty;
  WorkingSetQuery q;
  q.user = "u1";
  ASSERT_TRUE(s.begin());
  ASSERT_TRUE(s.load_working_set(q, empty));
  Json after = empty;
  // The only world stored, which leaves the invite for "nowhere" without one.
  after["worlds"]["w1"] = world_row("w1", 1);
  // With the sweep at 1000, this invite is the only one that should stay: it is unused, expires at
  // 2000 and its world exists. Each of the next three breaks one of those conditions.
  after["invites"]["OPEN-AAA"] = Json{{"world_id", "w1"}, {"expires_at", 2000.0}};
  after["invites"]["USED-AAA"] = Json{{"world_id", "w1"}, {"expires_at", 2000.0}, {"used_at", 5.0}};
  after["invites"]["GONE-AAA"] = Json{{"world_id", "nowhere"}, {"expires_at", 2000.0}};
  after["invites"]["OLD0-AAA"] = Json{{"world_id", "w1"}, {"expires_at", 500.0}};
  after["action_log"]["old"] = Json{{"user", "u1"}, {"action", "x"}, {"t", 10.0}, {"response", Json::object()}};
  after["action_log"]["new"] = Json{{"user", "u1"}, {"action", "x"}, {"t", 990.0}, {"response", Json::object()}};
  bool conflict = false;
  ASSERT_TRUE(s.write_changes(empty, after, conflict));
  ASSERT_TRUE(s.commit());
  // The log entry from time 10 should go and the one from 990 should stay.
  ASSERT_TRUE(s.sweep(1000.0, 100.0));
  for (const char* code : {"OPEN-AAA", "USED-AAA", "GONE-AAA", "OLD0-AAA"}) {
    Json ws;
    q.invite_code = code;
    q.request_id = "old";
    // Starts the log window at 0, so an absent "old" entry means it was deleted and not merely
    // outside the window.
    q.log_since = 0;
    ASSERT_TRUE(s.begin());
    ASSERT_TRUE(s.load_working_set(q, ws));
    s.rollback();
    EXPECT_EQ(ws["invites"].contains(code), std::string(code) == "OPEN-AAA") << code;
    EXPECT_FALSE(ws["action_log"].contains("old"));
    EXPECT_TRUE(ws["action_log"].contains("new"));
  }
}

TEST(SqliteStore, AWorldLentToACallIsServedAsCommittedNeverAsAFailedCallLeftIt) {
  testing::TempDir temp;
  SqliteStore s(temp.file("lend.db"));
  WorkingSetQuery q;
  q.user = "u1";
  Json ws;
  ASSERT_TRUE(s.begin());
  ASSERT_TRUE(s.load_working_set(q, ws));
  Json first = ws;
  first["memberships"]["u1"] = "w1";
  first["worlds"]["w1"] = world_row("w1", 1);
  bool conflict = false;
  ASSERT_TRUE(s.write_changes(ws, first, ChangedWorlds{}, conflict));
  ASSERT_TRUE(s.commit());
  // Traced through the stored version: 1 stays 1, 7 is rolled back to 1, 2 is committed, 9 is
  // rolled back to 2, and 2 stays 2.
  struct Step {
    const char* what;
    int set_version;  // what the call does to the world it was lent
    bool commit;
    int expect_next;  // the version the next call is lent
  } steps[] = {
      {"a call that changes nothing", 0, true, 1},
      {"a failed call that changed it", 7, false, 1},
      {"a committed change", 2, true, 2},
      {"a failed call again", 9, false, 2},
      {"a second call that changes nothing", 0, true, 2},
  };
  for (auto& st : steps) {
    ASSERT_TRUE(s.begin());
    Json lent;
    ASSERT_TRUE(s.load_working_set(q, lent));
    Json before = lent;
    // The "before" side keeps the key but not the row, as when a caller holds no second copy of a
    // world. The write must still succeed and not take w1 for a new row under a taken key.
    before["worlds"]["w1"] = nullptr;
    // A set_version of 0 leaves the world as it was lent.
    if (st.set_version) lent["worlds"]["w1"]["state_version"] = st.set_version;
    if (st.commit) {
      ASSERT_TRUE(s.write_changes(before, lent, ChangedWorlds{}, conflict)) << st.what;
      ASSERT_TRUE(s.commit());
    } else {
      // The lent copy has been edited by now, so the next load must not see that edit.
      s.rollback();
    }
    Json next;
    ASSERT_TRUE(s.begin());
    ASSERT_TRUE(s.load_working_set(q, next));
    s.rollback();
    EXPECT_EQ(jint(next["worlds"]["w1"], "state_version"), st.expect_next) << st.what;
    // A second store on the same file starts with no cached worlds, so it reads the record itself,
    // while s may answer from its cache.
    SqliteStore cold(temp.file("lend.db"));
    Json disk;
    ASSERT_TRUE(cold.load_working_set(q, disk));
    EXPECT_EQ(disk["worlds"]["w1"], next["worlds"]["w1"]) << st.what << ": the record and the cache disagree";
  }
  // The loop makes ten loads through s, two in each of the five steps.
  EXPECT_GE(s.cache_hits(), 3) << "worlds taken back unchanged or committed stay cached";
}

}  // namespace
}  // namespace tw::service::test
