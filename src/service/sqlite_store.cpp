/*
 * Keeps accounts, sessions and the game tables in one SQLite database. A game call runs as
 * begin(), load_working_set(), write_changes() with the states before and after, then commit() or
 * rollback(). A world is stored as one JSON row plus one world_items row per entry of its growing
 * lists, and its rev tells a current cached copy from a stale one. Inside a transaction, cached
 * worlds are moved into the working set; write_changes() collects the results in _pending, and
 * commit() puts them in the cache once the database has accepted them. backup() and restore()
 * stand apart and work on files through connections of their own.
 */
#include "service/sqlite_store.hpp"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <unordered_map>

#include "core/log.hpp"
#include "service/crypto.hpp"

namespace tw::service {

namespace {

// Each name is both a key of the JSON working set and the name of its SQL table. A name added here
// also needs its own branches in write_changes(): without them its deletes would fall through to
// memberships and its writes to attempts.
const char* const kTables[] = {"users", "worlds", "invites", "action_log", "attempts", "memberships"};

// Stored text must always be writable: bad UTF-8 in a client text is replaced, never thrown.
std::string dump(const Json& v) { return v.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Schema 1. Some columns repeat what data holds (invites.world_id, action_log.user_id and t) so
// that rows are found by an index without parsing JSON. An existing store does not run this text
// again, so a later change to the tables needs a version step of its own in migrate().
const char* const kSchema = R"SQL(
CREATE TABLE accounts (id TEXT PRIMARY KEY, email TEXT UNIQUE, password_hash TEXT NOT NULL DEFAULT '',
  provider TEXT NOT NULL DEFAULT '', tester INTEGER NOT NULL DEFAULT 0, created_at REAL NOT NULL);
CREATE TABLE identities (provider TEXT NOT NULL, subject TEXT NOT NULL, user_id TEXT NOT NULL,
  PRIMARY KEY (provider, subject));
CREATE INDEX identities_user ON identities(user_id);
CREATE TABLE sessions (id TEXT PRIMARY KEY, user_id TEXT NOT NULL, revoked INTEGER NOT NULL DEFAULT 0,
  created_at REAL NOT NULL);
CREATE INDEX sessions_user ON sessions(user_id);
CREATE TABLE refresh_tokens (hash TEXT PRIMARY KEY, session_id TEXT NOT NULL, issued_at REAL NOT NULL,
  replaced_at REAL NOT NULL DEFAULT 0, child_hash TEXT NOT NULL DEFAULT '');
CREATE INDEX refresh_session ON refresh_tokens(session_id);
CREATE TABLE users (id TEXT PRIMARY KEY, data TEXT NOT NULL);
CREATE TABLE worlds (id TEXT PRIMARY KEY, name TEXT NOT NULL DEFAULT '', state_version INTEGER NOT NULL DEFAULT 0,
  rev INTEGER NOT NULL DEFAULT 0, data TEXT NOT NULL);
CREATE TABLE memberships (user_id TEXT PRIMARY KEY, world_id TEXT NOT NULL);
CREATE INDEX memberships_world ON memberships(world_id);
CREATE TABLE invites (code TEXT PRIMARY KEY, world_id TEXT NOT NULL, data TEXT NOT NULL);
CREATE INDEX invites_world ON invites(world_id);
CREATE TABLE action_log (request_id TEXT PRIMARY KEY, user_id TEXT NOT NULL, t REAL NOT NULL, data TEXT NOT NULL);
CREATE INDEX action_log_user ON action_log(user_id, t);
CREATE INDEX action_log_t ON action_log(t);
CREATE TABLE attempts (user_id TEXT PRIMARY KEY, data TEXT NOT NULL);
CREATE TABLE rate_hits (key TEXT NOT NULL, t REAL NOT NULL);
CREATE INDEX rate_hits_key ON rate_hits(key, t);
CREATE TABLE signin_codes (hash TEXT PRIMARY KEY, data TEXT NOT NULL, expires_at REAL NOT NULL);
)SQL";

// Schema 2: the lists of a world that only grow, one row per entry, ordered by pos.
const char* const kSchema2 = R"SQL(
CREATE TABLE world_items (world_id TEXT NOT NULL, list TEXT NOT NULL, pos INTEGER NOT NULL, data TEXT NOT NULL,
  PRIMARY KEY (world_id, list, pos)) WITHOUT ROWID;
)SQL";

// Must match the number of names in SqliteStore::kListNames: the loops here index that array and a
// Lists up to this count.
constexpr int kLists = 2;

// Gives -1 for a name that is not among the kept lists; load_lists() skips such rows.
int list_index(const std::string& name) {
  for (int i = 0; i < kLists; ++i)
    if (name == SqliteStore::kListNames[i]) return i;
  return -1;
}

// An entry's key in its list; "" for one without an id, which has its list rewritten whole.
std::string item_key(const Json& e) {
  if (!e.is_object()) return {};
  auto it = e.find("id");
  if (it == e.end()) return {};
  // The letter keeps ids of different types apart: the text "7" gives "s7", the number 7 gives
  // "i7". It also keeps an empty text id from looking like a missing one.
  if (it->is_string()) return "s" + it->get<std::string>();
  if (it->is_number_integer()) return "i" + std::to_string(it->get<int64_t>());
  return {};
}

// The world row's text: the lists kept as rows stand empty in their places. They are moved
// out and back, never copied.
std::string world_row_text(Json& world) {
  // The world is changed while its text is made, hence the non-const reference, but the caller has
  // it back whole both on return and on an exception.
  Json kept[kLists];
  bool out[kLists] = {false, false};
  for (int i = 0; i < kLists; ++i) {
    auto it = world.find(SqliteStore::kListNames[i]);
    // A list that is missing or not an array is not taken out, so such a value stays in the row's
    // text as it is.
    if (it == world.end() || !it->is_array()) continue;
    kept[i].swap(*it);
    *it = Json::array();
    out[i] = true;
  }
  auto put_back = [&] {
    for (int i = 0; i < kLists; ++i)
      if (out[i]) world[SqliteStore::kListNames[i]].swap(kept[i]);
  };
  std::string text;
  try {
    text = dump(world);
  } catch (...) {
    put_back();
    throw;
  }
  put_back();
  return text;
}

}  // namespace

// A prepared statement that resets itself when it goes out of scope.
class SqliteStore::Stmt {
 public:
  // The handle belongs to the store's statement cache, not to this object. Two live Stmts made
  // from the same sql would share one cursor and one set of bindings, so let the first go out of
  // scope before making the second.
  Stmt(SqliteStore& s, const char* sql) : _s(s), _st(s.prepare(sql)) {}
  ~Stmt() {
    if (_st) {
      // The reset also ends a SELECT left before its last row, which would otherwise keep a read
      // open on the database.
      sqlite3_reset(_st);
      sqlite3_clear_bindings(_st);
    }
  }
  explicit operator bool() const { return _st != nullptr; }
  // Parameters count from 1, result columns from 0. If the statement could not be prepared, the
  // binds do nothing and step() answers SQLITE_ERROR, so callers need to check just the result of
  // the step.
  Stmt& bind(int i, const std::string& v) {
    // SQLITE_TRANSIENT has SQLite copy the text at once, so a temporary such as the result of
    // dump() may be bound.
    if (_st) sqlite3_bind_text(_st, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Stmt& bind(int i, double v) {
    if (_st) sqlite3_bind_double(_st, i, v);
    return *this;
  }
  Stmt& bind_null(int i) {
    if (_st) sqlite3_bind_null(_st, i);
    return *this;
  }
  Stmt& bind_int(int i, int64_t v) {
    if (_st) sqlite3_bind_int64(_st, i, v);
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int step() { return _st ? sqlite3_step(_st) : SQLITE_ERROR; }
  // For statements whose rows do not matter; a first row counts as success too. Failures are
  // logged, so code that expects a key may already be taken calls step() instead and looks at the
  // code itself.
  bool run() {
    int rc = step();
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
      _s.fail_sql("statement");
      return false;
    }
    return true;
  }
  // Valid only after step() gave SQLITE_ROW. The text is fetched before its length because
  // fetching may convert the value. NULL reads as an empty string, and the explicit length keeps
  // zero bytes inside the text.
  std::string text(int col) const {
    const unsigned char* p = sqlite3_column_text(_st, col);
    return p ? std::string(reinterpret_cast<const char*>(p), sqlite3_column_bytes(_st, col)) : std::string();
  }
  double real(int col) const { return sqlite3_column_double(_st, col); }
  int64_t integer(int col) const { return sqlite3_column_int64(_st, col); }

 private:
  SqliteStore& _s;
  sqlite3_stmt* _st;
};

// Reads first and changes settings or tables only after the header, the version and the integrity
// check have passed. A refusal sets _error and returns early, leaving the object without a usable
// store; on success _error stays empty.
SqliteStore::SqliteStore(const std::string& path) : _path(path) {
  // SQLite takes a very short file for an empty database and would write over it.
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char head[16] = {};
    size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    // A missing or empty file passes and becomes a new store. A text file of 5 bytes gives n = 5,
    // less than 16, and is refused. The name has 15 characters, so the 16 compared bytes include
    // the zero that ends it in the file header as well.
    if (n > 0 && (n < sizeof head || std::memcmp(head, "SQLite format 3", 16) != 0)) {
      _error = "The store " + path + " is not a store of this service; it was left as it is.";
      return;
    }
  }
  int rc = sqlite3_open_v2(path.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open normally still yields a handle that carries the message, and the destructor
    // closes it. The handle is null when memory ran out, and then the code has to speak for
    // itself.
    _error = "Cannot open the store " + path + ": " + (_db ? sqlite3_errmsg(_db) : sqlite3_errstr(rc));
    return;
  }
  // A statement that meets another connection's lock waits up to 5 seconds before it fails as
  // busy.
  sqlite3_busy_timeout(_db, 5000);
  // The first read tells a damaged or foreign file apart before anything is written.
  {
    Stmt st(*this, "PRAGMA user_version");
    int step = st.step();
    if (step != SQLITE_ROW) {
      _error = "The store " + path + " is not readable (" + sqlite3_errmsg(_db) +
               "); it was left as it is.";
      return;
    }
    // A newly created file reads as version 0, which migrate() takes as a store without tables.
    _version = static_cast<int>(st.integer(0));
  }
  if (_version > kSchemaVersion) {
    _error = "The store " + path + " has schema version " + std::to_string(_version) +
             ", newer than this service (" + std::to_string(kSchemaVersion) + "); it was left as it is.";
    return;
  }
  {
    Stmt st(*this, "PRAGMA quick_check");
    // A sound database answers with the single row "ok", otherwise the rows list the problems, so
    // the first row is enough.
    if (st.step() != SQLITE_ROW || st.text(0) != "ok") {
      _error = "The store " + path + " is damaged; it was left as it is.";
      return;
    }
  }
  // The journal mode cannot change while a statement is still reading, so the checks above sit in
  // blocks that reset theirs first.
  exec("PRAGMA journal_mode=WAL");
  // In WAL mode this syncs at checkpoints instead of at each commit: a power cut may lose the
  // latest commits but does not corrupt the file.
  exec("PRAGMA synchronous=NORMAL");
  // The schema declares no foreign keys. Dependent rows are removed by code, as in write_changes()
  // and delete_account().
  exec("PRAGMA foreign_keys=OFF");
  if (!migrate() && _error.empty()) _error = "The store " + path + " could not be prepared.";
}

SqliteStore::~SqliteStore() {
  // The statements go first: sqlite3_close refuses to close a connection that still has
  // unfinalized ones.
  for (auto& [sql, st] : _stmts) sqlite3_finalize(st);
  if (_db) sqlite3_close(_db);
}

void SqliteStore::fail_sql(const char* what) {
  log::error(std::string("Store ") + what + " failed: " + (_db ? sqlite3_errmsg(_db) : "no database"));
}

bool SqliteStore::exec(const char* sql) {
  char* msg = nullptr;
  int rc = sqlite3_exec(_db, sql, nullptr, nullptr, &msg);
  if (rc != SQLITE_OK) {
    log::error(std::string("Store statement failed: ") + (msg ? msg : sqlite3_errstr(rc)));
    sqlite3_free(msg);
    return false;
  }
  return true;
}

// Runs the missing steps in one transaction, so a failure midway leaves the old tables and the old
// version. A new file (version 0) gets both schemas and has no worlds to move; a store at version
// 1 gets only the second step.
bool SqliteStore::migrate() {
  if (_version == kSchemaVersion) return true;
  if (!exec("BEGIN IMMEDIATE")) return false;
  bool ok = true;
  if (_version < 1) ok = exec(kSchema);
  // Each later version's step runs from the one before.
  if (ok && _version < 2) ok = exec(kSchema2) && migrate_to_item_rows();
  if (ok) {
    std::string set = "PRAGMA user_version=" + std::to_string(kSchemaVersion);
    ok = exec(set.c_str());
  }
  if (!ok || !exec("COMMIT")) {
    // A COMMIT that failed can leave the transaction open, so it is ended here in both cases.
    exec("ROLLBACK");
    return false;
  }
  _version = kSchemaVersion;
  return true;
}

// Moves the lists out of the world records into world_items. Must run inside migrate()'s
// transaction: a world whose entries were inserted but whose record was not rewritten would hold
// them twice.
bool SqliteStore::migrate_to_item_rows() {
  // The ids are read to the end first, so that the table is not updated while a SELECT is still
  // walking through it.
  std::vector<std::string> ids;
  {
    Stmt st(*this, "SELECT id FROM worlds");
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) ids.push_back(st.text(0));
    if (rc != SQLITE_DONE) {
      fail_sql("read");
      return false;
    }
  }
  for (const std::string& id : ids) {
    Json world;
    {
      Stmt st(*this, "SELECT data FROM worlds WHERE id=?");
      st.bind(1, id);
      if (st.step() != SQLITE_ROW) {
        fail_sql("read");
        return false;
      }
      // A record that cannot be read stays exactly as it was; loading it is refused as before.
      if (!parse_stored_json(st.text(0), world) || !world.is_object()) continue;
    }
    for (int i = 0; i < kLists; ++i) {
      const Json& list = jget(world, kListNames[i]);
      if (!list.is_array()) continue;
      int64_t pos = 0;
      for (const Json& e : list) {
        Stmt ins(*this, "INSERT INTO world_items (world_id, list, pos, data) VALUES (?,?,?,?)");
        // Positions start at 0 in list order. They need only keep the order: write_lists() later
        // goes below 0 for entries added in front.
        ins.bind(1, id).bind(2, std::string(kListNames[i])).bind_int(3, pos++).bind(4, dump(e));
        if (!ins.run()) return false;
      }
    }
    Stmt up(*this, "UPDATE worlds SET data=? WHERE id=?");
    // The record is written again with its lists empty, now that their entries stand as rows.
    up.bind(1, world_row_text(world)).bind(2, id);
    if (!up.run()) return false;
  }
  return true;
}

sqlite3_stmt* SqliteStore::prepare(const char* sql) {
  auto it = _stmts.find(sql);
  if (it != _stmts.end()) return it->second;
  sqlite3_stmt* st = nullptr;
  // The persistent flag tells SQLite that the statement will be kept for long. A failed prepare is
  // not stored, so the next call with this text tries again.
  if (sqlite3_prepare_v3(_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
    fail_sql("prepare");
    return nullptr;
  }
  _stmts[sql] = st;
  return st;
}

// ---- transactions ----

bool SqliteStore::begin() {
  // Transactions do not nest: a second begin() joins the open one, and the first commit() or
  // rollback() ends it for both.
  if (_in_tx) return true;
  _loaded.clear();
  _pending.clear();
  _pending_drop.clear();
  // IMMEDIATE takes the write lock now instead of at the first write, so no other connection can
  // change the rows between load_working_set() and write_changes().
  if (!exec("BEGIN IMMEDIATE")) return false;
  _in_tx = true;
  return true;
}

bool SqliteStore::commit() {
  if (!_in_tx) return true;
  if (!exec("COMMIT")) {
    // _in_tx must still be set here, because rollback() does nothing without it.
    rollback();
    return false;
  }
  _in_tx = false;
  // The cache changes only after the COMMIT has succeeded. A world that was lent out but never
  // reached write_changes() is simply absent from the cache and is read from the database next
  // time.
  for (auto& id : _pending_drop) _cache.erase(id);
  for (auto& [id, cw] : _pending) cache_put(id, std::move(cw));
  _pending.clear();
  _pending_drop.clear();
  return true;
}

void SqliteStore::rollback() {
  // Makes a rollback() after a failed commit() harmless, as that one has already rolled back.
  if (!_in_tx) return;
  exec("ROLLBACK");
  _in_tx = false;
  // Whatever was moved out of the cache for this transaction is gone with it.
  for (auto& [id, loaded] : _loaded) _cache.erase(id);
  _pending.clear();
  _pending_drop.clear();
}

// ---- game tables ----

void SqliteStore::cache_put(const std::string& id, CachedWorld cw) {
  // A running number, not a time: the world used last has the highest.
  cw.used = ++_use;
  _cache[id] = std::move(cw);
  if (_cache.size() <= kCacheWorlds) return;
  // A put adds at most one world, so dropping the least recently used one is enough to return to
  // the limit.
  auto oldest = _cache.begin();
  for (auto it = _cache.begin(); it != _cache.end(); ++it)
    if (it->second.used < oldest->second.used) oldest = it;
  // The new world has the highest number, so it can be the oldest only when it stands alone, and
  // then it stays.
  if (oldest->first != id) _cache.erase(oldest);
}

// Adds one user's record to `users`. An empty id, an id already present and a user without a row
// all give true; false means that the read failed. An unreadable record is left out with a
// warning, while an unreadable world makes its load fail.
bool SqliteStore::load_user(const std::string& id, Json& users) {
  if (id.empty() || users.contains(id)) return true;
  Stmt st(*this, "SELECT data FROM users WHERE id=?");
  st.bind(1, id);
  int rc = st.step();
  if (rc == SQLITE_ROW) {
    Json v;
    if (parse_json(st.text(0), v)) users[id] = std::move(v);
    else log::warn("Store: unreadable user record " + id + " skipped");
  } else if (rc != SQLITE_DONE) {
    fail_sql("read");
    return false;
  }
  return true;
}

// The value stored is the plain world id, which load_working_set() reads back to find the user's
// world. A user without a world gets no entry and the result is still true.
bool SqliteStore::load_membership(const std::string& id, Json& memberships) {
  if (id.empty() || memberships.contains(id)) return true;
  Stmt st(*this, "SELECT world_id FROM memberships WHERE user_id=?");
  st.bind(1, id);
  int rc = st.step();
  if (rc == SQLITE_ROW) memberships[id] = st.text(0);
  else if (rc != SQLITE_DONE) {
    fail_sql("read");
    return false;
  }
  return true;
}

// Fills worlds[id] from the cache if its rev matches the row's, otherwise from the record and its
// list rows. A world that does not exist gives true with nothing added. Inside a transaction it
// also notes rev, digest and list rows in _loaded, from which write_changes() works out what has
// to be written.
bool SqliteStore::load_world(const std::string& id, Json& worlds) {
  if (id.empty() || worlds.contains(id)) return true;
  int64_t rev = 0;
  {
    // The rev is asked for first because it is small while the record may be large. A write made
    // through another connection has moved it on, and the cached copy then no longer matches.
    Stmt st(*this, "SELECT rev FROM worlds WHERE id=?");
    st.bind(1, id);
    int rc = st.step();
    if (rc == SQLITE_DONE) return true;
    if (rc != SQLITE_ROW) {
      fail_sql("read");
      return false;
    }
    rev = st.integer(0);
  }
  auto it = _cache.find(id);
  std::string digest;
  Lists lists;
  if (it != _cache.end() && it->second.rev == rev) {
    ++_cache_hits;
    digest = it->second.digest;
    // Lent to the transaction, which gives it back at the commit; outside one, a copy.
    if (_in_tx) {
      worlds[id] = std::move(it->second.world);
      lists = std::move(it->second.lists);
      _cache.erase(it);
    } else {
      // The list rows are not copied here: they serve only write_changes(), which gets them for
      // worlds loaded in a transaction.
      it->second.used = ++_use;
      worlds[id] = it->second.world;
    }
  } else {
    ++_cache_misses;
    Stmt st(*this, "SELECT data FROM worlds WHERE id=?");
    st.bind(1, id);
    if (st.step() != SQLITE_ROW) {
      fail_sql("read");
      return false;
    }
    std::string text = st.text(0);
    Json v;
    std::string why;
    if (!parse_stored_json(text, v, &why) || !v.is_object()) {
      // Kept as it is under its id: a call that went on without it would let its members
      // start over and leave the record behind for good.
      log::error("Store: the world record " + id + " cannot be read (" +
                 (why.empty() ? std::string("not an object") : why) +
                 "); it is kept as it is and calls on it are refused");
      return false;
    }
    // Taken from the stored text before the lists are filled in. world_row_text() empties them in
    // the same way, so write_changes() can compare its digest with this one.
    digest = crypto::sha256(text);
    if (!load_lists(id, v, lists)) return false;
    // Outside a transaction the cache gets a copy at once. Inside one the world may still be
    // changed, so it waits for commit().
    if (!_in_tx) cache_put(id, CachedWorld{rev, v, digest, 0, lists});
    worlds[id] = std::move(v);
  }
  if (_in_tx) _loaded[id] = Loaded{rev, std::move(digest), std::move(lists)};
  return true;
}

// Puts the entries stored as rows back into the world. keys and pos of a list run parallel to its
// entries, one of each per entry in the same order, and write_lists() relies on that.
bool SqliteStore::load_lists(const std::string& id, Json& world, Lists& lists) {
  lists = Lists{};
  Json rows[kLists];
  // The order is that of the table's primary key, so SQLite reads the rows in sequence without
  // sorting.
  Stmt st(*this, "SELECT list, pos, data FROM world_items WHERE world_id=? ORDER BY list, pos");
  st.bind(1, id);
  int rc;
  while ((rc = st.step()) == SQLITE_ROW) {
    const std::string name = st.text(0);
    const int i = list_index(name);
    if (i < 0) continue;
    Json v;
    std::string why;
    if (!parse_stored_json(st.text(2), v, &why)) {
      log::error("Store: an entry of the " + name + " of world " + id + " cannot be read (" + why +
                 "); the world is kept as it is and calls on it are refused");
      return false;
    }
    // Null stands for a list without any row, which the loop at the end has to tell apart.
    if (rows[i].is_null()) rows[i] = Json::array();
    lists[i].keys.push_back(item_key(v));
    lists[i].pos.push_back(st.integer(1));
    rows[i].push_back(std::move(v));
  }
  if (rc != SQLITE_DONE) {
    fail_sql("read");
    return false;
  }
  // A list without rows keeps what the record holds (empty, or a list still written inline).
  for (int i = 0; i < kLists; ++i)
    if (!rows[i].is_null()) world[kListNames[i]] = std::move(rows[i]);
  return true;
}

// Brings a world's rows from `old` to what `world` now holds and fills `now` with the resulting
// keys and positions. `old` is null when the present rows are not known, and each list is then
// rewritten. An entry counts as kept by its id alone, so its content must not change once stored.
// `wrote` is only ever set to true: the caller starts it at false.
bool SqliteStore::write_lists(const std::string& id, const Json& world, const Lists* old, Lists& now,
                              bool& wrote) {
  for (int i = 0; i < kLists; ++i) {
    const std::string name = kListNames[i];
    ListRows& n = now[i];
    n = ListRows{};
    auto insert = [&](const Json& e, int64_t pos) {
      Stmt st(*this, "INSERT INTO world_items (world_id, list, pos, data) VALUES (?,?,?,?)");
      st.bind(1, id).bind(2, name).bind_int(3, pos).bind(4, dump(e));
      wrote = true;
      return st.run();
    };
    // Replaces the whole list, numbering its entries from 0. The delete is left out when the list
    // is known to have no rows. A null `items` just removes the rows.
    auto rewrite = [&](const Json::array_t* items) {
      if (!old || !(*old)[i].keys.empty()) {
        Stmt st(*this, "DELETE FROM world_items WHERE world_id=? AND list=?");
        st.bind(1, id).bind(2, name);
        wrote = true;
        if (!st.run()) return false;
      }
      // The comparison below may already have filled the keys, so they are started over.
      n = ListRows{};
      if (!items) return true;
      for (size_t k = 0; k < items->size(); ++k) {
        if (!insert((*items)[k], static_cast<int64_t>(k))) return false;
        n.keys.push_back(item_key((*items)[k]));
        n.pos.push_back(static_cast<int64_t>(k));
      }
      return true;
    };
    auto it = world.find(name);
    if (it == world.end() || !it->is_array()) {
      // The list has gone from the world or is no longer an array, so its rows go too.
      if (!rewrite(nullptr)) return false;
      continue;
    }
    const Json::array_t& items = it->get_ref<const Json::array_t&>();
    if (!old) {
      if (!rewrite(&items)) return false;
      continue;
    }
    const ListRows& o = (*old)[i];
    const size_t count = items.size();
    n.keys.reserve(count);
    for (const Json& e : items) n.keys.push_back(item_key(e));
    // The usual change: entries trimmed at either end and new ones added before or after
    // the kept run. Anything else (or an entry without an id) rewrites the list.
    std::unordered_map<std::string, size_t> at;
    // Stays true while ids can stand for entries. An old id that occurs twice makes emplace fail,
    // since it would not say which row is meant.
    bool simple = true;
    for (size_t k = 0; k < o.keys.size() && simple; ++k)
      if (o.keys[k].empty() || !at.emplace(o.keys[k], k).second) simple = false;
    // Index of the first entry that was in the old list too; count means that none was.
    size_t q = count;
    for (size_t k = 0; k < count && simple; ++k) {
      if (n.keys[k].empty()) simple = false;
      else if (q == count && at.count(n.keys[k])) q = k;
    }
    // Example: old ids a b c d at positions 5 6 7 8, new list x c d e. The first known entry is c,
    // so q = 1 and start = 2; c and d match in both lists, so kept = 2.
    size_t start = 0, kept = 0;
    if (simple && q < count) {
      start = at[n.keys[q]];
      while (q + kept < count && start + kept < o.keys.size() && n.keys[q + kept] == o.keys[start + kept]) ++kept;
      // An old entry that turns up after the run means that something was moved or taken out of
      // the middle. Old a b c and new a c give kept = 1, then c is found again and the list is
      // rewritten.
      for (size_t k = q + kept; k < count && simple; ++k)
        if (at.count(n.keys[k])) simple = false;
    }
    // Nothing in common also covers an old list without rows, such as one that was still inline in
    // the record; its entries become rows here.
    if (!simple || q == count) {
      if (!rewrite(&items)) return false;
      continue;
    }
    // In the example lo = 7 and hi = 8, so a and b at 5 and 6 are deleted. That must come before
    // the inserts, because x then takes position 6.
    const int64_t lo = o.pos[start], hi = o.pos[start + kept - 1];
    if (start > 0 || start + kept < o.keys.size()) {
      Stmt st(*this, "DELETE FROM world_items WHERE world_id=? AND list=? AND (pos<? OR pos>?)");
      st.bind(1, id).bind(2, name).bind_int(3, lo).bind_int(4, hi);
      wrote = true;
      if (!st.run()) return false;
    }
    n.pos.resize(count);
    for (size_t k = 0; k < q; ++k) {
      // Counts down from the kept run: x at k = 0 gets 7 - (1 - 0) = 6. Positions may become
      // negative, which keeps the order just as well.
      n.pos[k] = lo - static_cast<int64_t>(q - k);
      if (!insert(items[k], n.pos[k])) return false;
    }
    // Kept entries keep their old positions, so their rows need no write.
    for (size_t k = 0; k < kept; ++k) n.pos[q + k] = o.pos[start + k];
    for (size_t k = q + kept; k < count; ++k) {
      // Counts up after the kept run: e at k = 3 gets 8 + 1 + (3 - 1 - 2) = 9.
      n.pos[k] = hi + 1 + static_cast<int64_t>(k - q - kept);
      if (!insert(items[k], n.pos[k])) return false;
    }
  }
  return true;
}

// Adds the world's invites in whatever state they are, used and revoked ones included. An
// unreadable one is left out; being in neither state that write_changes() compares, its row stays
// as it is.
bool SqliteStore::load_invites_of(const std::string& world_id, Json& invites) {
  Stmt st(*this, "SELECT code, data FROM invites WHERE world_id=?");
  st.bind(1, world_id);
  int rc;
  while ((rc = st.step()) == SQLITE_ROW) {
    Json v;
    if (parse_json(st.text(1), v)) invites[st.text(0)] = std::move(v);
  }
  if (rc != SQLITE_DONE) {
    fail_sql("read");
    return false;
  }
  return true;
}

// Adds a world with its invites and the users and memberships tied to it. What `db` already holds
// is kept, so it can run for the user's own world and again for an invite's.
bool SqliteStore::load_world_with_members(const std::string& world_id, Json& db) {
  if (!load_world(world_id, db["worlds"])) return false;
  if (!load_invites_of(world_id, db["invites"])) return false;
  // This reference points into db, whose objects keep their entries in one growing array. It holds
  // because load_working_set() has created all the tables beforehand: a key added to db in the
  // loop could move the worlds away.
  const Json& world = jget(db["worlds"], world_id);
  for (const Json& m : jarr(world, "members")) {
    std::string uid = jstr(m, "user_id");
    if (!load_user(uid, db["users"]) || !load_membership(uid, db["memberships"])) return false;
  }
  // Memberships naming this world whose member entry is missing still belong to it.
  Stmt st(*this, "SELECT user_id FROM memberships WHERE world_id=?");
  st.bind(1, world_id);
  std::vector<std::string> more;
  int rc;
  while ((rc = st.step()) == SQLITE_ROW) more.push_back(st.text(0));
  if (rc != SQLITE_DONE) {
    fail_sql("read");
    return false;
  }
  for (auto& uid : more)
    if (!load_user(uid, db["users"]) || !load_membership(uid, db["memberships"])) return false;
  return true;
}

// Replaces `db` with all that one call may read or change. If write_changes() is to follow, this
// must run inside begin(), as the list rows and digests are noted only there.
bool SqliteStore::load_working_set(const WorkingSetQuery& q, Json& db) {
  db = Json::object();
  _stub_log_ids.clear();
  for (const char* t : kTables) db[t] = Json::object();
  if (!load_user(q.user, db["users"]) || !load_membership(q.user, db["memberships"])) return false;
  std::string wid = to_str(jget(db["memberships"], q.user));
  if (!wid.empty() && !load_world_with_members(wid, db)) return false;
  {
    Stmt st(*this, "SELECT data FROM attempts WHERE user_id=?");
    st.bind(1, q.user);
    int rc = st.step();
    if (rc == SQLITE_ROW) {
      Json v;
      if (parse_json(st.text(0), v)) db["attempts"][q.user] = std::move(v);
    } else if (rc != SQLITE_DONE) {
      fail_sql("read");
      return false;
    }
  }
  Json& log_table = db["action_log"];
  if (!q.request_id.empty()) {
    // A request repeated under the same id finds its earlier entry here, with all its data.
    Stmt st(*this, "SELECT data FROM action_log WHERE request_id=?");
    st.bind(1, q.request_id);
    int rc = st.step();
    if (rc == SQLITE_ROW) {
      Json v;
      if (parse_json(st.text(0), v)) log_table[q.request_id] = std::move(v);
    } else if (rc != SQLITE_DONE) {
      fail_sql("read");
      return false;
    }
    // The rate count reads only who and when: the recent entries come without their answers.
    Stmt recent(*this, "SELECT request_id, t FROM action_log WHERE user_id=? AND t>=? ORDER BY t DESC LIMIT ?");
    // Newest first, so that the limit cuts off the oldest entries.
    recent.bind(1, q.user).bind(2, q.log_since).bind_int(3, q.log_limit);
    // Ids are unique and only the requested one is in the table yet: appended without a
    // search per key, which would cost the square of the entries.
    Json::object_t& entries = log_table.get_ref<Json::object_t&>();
    while ((rc = recent.step()) == SQLITE_ROW) {
      std::string id = recent.text(0);
      // The full entry is already there, and emplace_back would put a second one with the same key
      // beside it. If its text could not be parsed, it comes in as a stub like the others.
      if (id == q.request_id && log_table.contains(id)) continue;
      // Marks the entry as incomplete for write_changes(), which must neither write nor delete it.
      // The set takes its copy before the next line moves the id away.
      _stub_log_ids.insert(id);
      entries.emplace_back(std::move(id), Json{{"user", q.user}, {"t", recent.real(1)}});
    }
    if (rc != SQLITE_DONE) {
      fail_sql("read");
      return false;
    }
  }
  if (!q.invite_code.empty()) {
    Stmt st(*this, "SELECT world_id, data FROM invites WHERE code=?");
    st.bind(1, q.invite_code);
    int rc = st.step();
    std::string invite_world;
    if (rc == SQLITE_ROW) {
      invite_world = st.text(0);
      Json v;
      if (parse_json(st.text(1), v)) db["invites"][q.invite_code] = std::move(v);
    } else if (rc != SQLITE_DONE) {
      fail_sql("read");
      return false;
    }
    // If the code belongs to the user's own world, load_world() finds that already present and
    // does not load it again.
    if (!invite_world.empty() && !load_world_with_members(invite_world, db)) return false;
  }
  return true;
}

// Writes the difference between the loaded state and the state after the call, row by row. Worlds
// are moved out of `after` into _pending, so the caller must not read them there afterwards. On
// false the caller has to roll back, as earlier rows may be written already; `conflict` then tells
// a key that was already taken from any other failure.
bool SqliteStore::write_changes(const Json& before, Json& after, const ChangedWorlds& changed, bool& conflict) {
  conflict = false;
  for (const char* table : kTables) {
    const Json& b = jobj(before, table);
    Json none = Json::object();
    // A table missing from `after` counts as empty, so its loaded rows are deleted, log stubs
    // excepted. `after` must therefore be the whole working set, not just the changed part.
    auto found = after.is_object() ? after.find(table) : after.end();
    Json& a = found != after.end() && found->is_object() ? *found : none;
    std::string t = table;
    // Removed rows.
    for (auto it = b.begin(); it != b.end(); ++it) {
      // Stubs first: looking each up in the other table would cost the square of the log.
      if (t == "action_log" && _stub_log_ids.count(it.key())) continue;
      if (a.contains(it.key())) continue;
      const char* sql = t == "users" ? "DELETE FROM users WHERE id=?"
                        : t == "worlds" ? "DELETE FROM worlds WHERE id=?"
                        : t == "invites" ? "DELETE FROM invites WHERE code=?"
                        : t == "action_log" ? "DELETE FROM action_log WHERE request_id=?"
                        : t == "attempts" ? "DELETE FROM attempts WHERE user_id=?"
                                          : "DELETE FROM memberships WHERE user_id=?";
      Stmt st(*this, sql);
      st.bind(1, it.key());
      if (!st.run()) return false;
      // No foreign key ties the entries to the world, so they are removed here. The cached copy
      // goes at the commit.
      if (t == "worlds") {
        Stmt items(*this, "DELETE FROM world_items WHERE world_id=?");
        items.bind(1, it.key());
        if (!items.run()) return false;
        _pending_drop.push_back(it.key());
      }
    }
    // Added and changed rows. A new row goes in with a plain INSERT, so a key drawn twice
    // (invite code, request id) is caught as a conflict instead of overwriting.
    for (auto it = a.begin(); it != a.end(); ++it) {
      const std::string& key = it.key();
      // v is the same object as it.value(). For a world that is moved into _pending further down,
      // so whatever is read through v has to come before the move.
      const Json& v = it.value();
      if (t == "action_log" && _stub_log_ids.count(key)) continue;  // never written from a stub
      bool existed = b.contains(key);
      auto lr = t == "worlds" ? _loaded.find(key) : _loaded.end();
      std::string text, digest;
      // The lists' rows are known only for a world lent to this transaction.
      const Lists* old_lists = existed && lr != _loaded.end() ? &lr->second.lists : nullptr;
      if (t == "worlds") {
        // The caller vouches that this world is unchanged, so it returns to the cache with its old
        // rev and digest, without the cost of writing out and hashing its text.
        if (old_lists && changed.known && !changed.ids.count(key)) {
          _pending[key] = CachedWorld{lr->second.rev, std::move(it.value()), lr->second.digest, 0,
                                      std::move(lr->second.lists)};
          continue;
        }
        text = world_row_text(it.value());
        digest = crypto::sha256(text);
        // The record apart from its lists is unchanged, so only list rows may need writing and the
        // large text is left alone.
        if (old_lists && digest == lr->second.digest) {
          Lists lists;
          bool wrote = false;
          if (!write_lists(key, v, old_lists, lists, wrote)) return false;
          int64_t rev = lr->second.rev;
          if (wrote) {
            // Readers tell a changed world by its rev, so new entries alone still move it on.
            Stmt st(*this, "UPDATE worlds SET rev=rev+1 WHERE id=?");
            st.bind(1, key);
            if (!st.run()) return false;
            ++rev;
          }
          _pending[key] = CachedWorld{rev, std::move(it.value()), std::move(digest), 0, std::move(lists)};
          continue;
        }
      } else if (existed && b.at(key) == v) {
        continue;
      }
      int rc = SQLITE_DONE;
      if (t == "worlds") {
        if (existed) {
          Stmt st(*this, "UPDATE worlds SET data=?, name=?, state_version=?, rev=rev+1 WHERE id=?");
          st.bind(1, text).bind(2, jstr(v, "name")).bind_int(3, jint(v, "state_version")).bind(4, key);
          rc = st.step();
        } else {
          Stmt st(*this, "INSERT INTO worlds (id, name, state_version, rev, data) VALUES (?,?,?,0,?)");
          st.bind(1, key).bind(2, jstr(v, "name")).bind_int(3, jint(v, "state_version")).bind(4, text);
          rc = st.step();
        }
        // Any other result falls through to the conflict and error checks after the branches.
        if (rc == SQLITE_DONE) {
          Lists lists;
          bool wrote = false;
          if (!write_lists(key, v, old_lists, lists, wrote)) return false;
          // The rev the row has now: loaded with 4, raised to 5 by the UPDATE, cached as 5. A new
          // world is inserted with 0. The UPDATE has already moved rev on, so `wrote` needs no
          // further step here.
          int64_t rev = existed && lr != _loaded.end() ? lr->second.rev + 1 : 0;
          // The rev of a world not loaded in this transaction is unknown, and a guess could make a
          // stale copy look current. It is dropped from the cache instead.
          if (existed && lr == _loaded.end()) _pending_drop.push_back(key);
          else _pending[key] = CachedWorld{rev, std::move(it.value()), std::move(digest), 0, std::move(lists)};
        }
      } else if (t == "users") {
        // Numbered parameters let both texts take the same binds, although they name the columns
        // in a different order.
        Stmt st(*this, existed ? "UPDATE users SET data=?2 WHERE id=?1" : "INSERT INTO users (id, data) VALUES (?1, ?2)");
        st.bind(1, key).bind(2, dump(v));
        rc = st.step();
      } else if (t == "memberships") {
        Stmt st(*this, existed ? "UPDATE memberships SET world_id=?2 WHERE user_id=?1"
                               : "INSERT INTO memberships (user_id, world_id) VALUES (?1, ?2)");
        st.bind(1, key).bind(2, to_str(v));
        rc = st.step();
      } else if (t == "invites") {
        Stmt st(*this, existed ? "UPDATE invites SET world_id=?2, data=?3 WHERE code=?1"
                               : "INSERT INTO invites (code, world_id, data) VALUES (?1, ?2, ?3)");
        st.bind(1, key).bind(2, jstr(v, "world_id")).bind(3, dump(v));
        rc = st.step();
      } else if (t == "action_log") {
        Stmt st(*this, existed ? "UPDATE action_log SET user_id=?2, t=?3, data=?4 WHERE request_id=?1"
                               : "INSERT INTO action_log (request_id, user_id, t, data) VALUES (?1, ?2, ?3, ?4)");
        st.bind(1, key).bind(2, jstr(v, "user")).bind(3, jnum(v, "t")).bind(4, dump(v));
        rc = st.step();
      } else {
        Stmt st(*this, existed ? "UPDATE attempts SET data=?2 WHERE user_id=?1"
                               : "INSERT INTO attempts (user_id, data) VALUES (?1, ?2)");
        st.bind(1, key).bind(2, dump(v));
        rc = st.step();
      }
      // An extended code holds the primary one in its low byte: a primary key violation is 1555 =
      // 6 * 256 + 19, and 19 is SQLITE_CONSTRAINT. It is not logged, because the caller learns of
      // it through `conflict`.
      if (rc == SQLITE_CONSTRAINT || (rc & 0xff) == SQLITE_CONSTRAINT) {
        conflict = true;
        return false;
      }
      if (rc != SQLITE_DONE) {
        fail_sql("write");
        return false;
      }
    }
  }
  return true;
}

// Gives nullopt for a user without a world and also when the read fails.
std::optional<std::string> SqliteStore::world_of(const std::string& user) {
  Stmt st(*this, "SELECT world_id FROM memberships WHERE user_id=?");
  st.bind(1, user);
  if (st.step() == SQLITE_ROW) return st.text(0);
  return std::nullopt;
}

bool SqliteStore::is_member(const std::string& user, const std::string& world_id) {
  auto w = world_of(user);
  return w && *w == world_id;
}

// Within an open transaction it joins that one and leaves the commit or rollback to its owner.
// Otherwise it opens its own, so that the removals take effect together or not at all. A failed
// step does not stop the later ones but makes the result false.
bool SqliteStore::sweep(double now, double log_keep_seconds) {
  bool own_tx = !_in_tx;
  if (own_tx && !begin()) return false;
  bool ok = true;
  {
    // The same rule the server applies when it issues a code: an invite that can never be
    // used again goes.
    Stmt st(*this, "SELECT code, data FROM invites");
    std::vector<std::string> gone;
    int rc;
    std::vector<std::pair<std::string, std::string>> rows;
    while ((rc = st.step()) == SQLITE_ROW) rows.emplace_back(st.text(0), st.text(1));
    if (rc != SQLITE_DONE) ok = false;
    for (auto& [code, text] : rows) {
      Json inv;
      // An invite stays only if it is readable, unused, unrevoked and not yet expired; one whose
      // expires_at equals `now` is over. Its world must exist too, which is asked last because it
      // costs a query.
      bool open = parse_json(text, inv) && inv.is_object() && !jhas(inv, "used_at") &&
                  !jhas(inv, "revoked_at") && jnum(inv, "expires_at") > now;
      if (open) {
        Stmt w(*this, "SELECT 1 FROM worlds WHERE id=?");
        w.bind(1, jstr(inv, "world_id"));
        open = w.step() == SQLITE_ROW;
      }
      if (!open) gone.push_back(code);
    }
    for (auto& code : gone) {
      Stmt del(*this, "DELETE FROM invites WHERE code=?");
      del.bind(1, code);
      // run() stands first so that the delete is still tried after an earlier failure. The lines
      // below keep the same order.
      ok = del.run() && ok;
    }
  }
  {
    Stmt st(*this, "DELETE FROM action_log WHERE t<?");
    st.bind(1, now - log_keep_seconds);
    ok = st.run() && ok;
  }
  {
    Stmt st(*this, "DELETE FROM rate_hits WHERE t<?");
    // Hits are kept for one day, so hit() cannot count over a window longer than 86400 seconds.
    st.bind(1, now - 86400.0);
    ok = st.run() && ok;
  }
  {
    Stmt st(*this, "DELETE FROM signin_codes WHERE expires_at<?");
    st.bind(1, now);
    ok = st.run() && ok;
  }
  {
    // The session rows stay, so session() still reports them as revoked.
    Stmt st(*this, "DELETE FROM refresh_tokens WHERE session_id IN (SELECT id FROM sessions WHERE revoked=1)");
    ok = st.run() && ok;
  }
  if (own_tx) {
    if (ok) ok = commit();
    else rollback();
  }
  return ok;
}

// ---- backup and restore ----

namespace {

// Closes the connection whatever happened.
struct Conn {
  sqlite3* db = nullptr;
  ~Conn() {
    if (db) sqlite3_close(db);
  }
  // db is null after a failed open when SQLite could not allocate the connection.
  std::string message() const { return db ? sqlite3_errmsg(db) : "out of memory"; }
};

// Copies every page of `from` into `to`, waiting out a writer that holds the source.
bool copy_pages(sqlite3* from, sqlite3* to, std::string& error) {
  // Used in both directions, by backup() and restore(). On failure `error` is filled and `to`
  // keeps its former content, as finishing an incomplete copy rolls it back.
  sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main");
  if (!b) {
    error = sqlite3_errmsg(to);
    return false;
  }
  int rc;
  // A step of -1 copies all remaining pages at once. A locked database is tried again every 10 ms;
  // after 501 waits, about 5 seconds besides the connections' own busy timeouts, the loop gives up
  // and rc still holds the lock error.
  for (int tries = 0; (rc = sqlite3_backup_step(b, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED; ++tries) {
    if (tries > 500) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  sqlite3_backup_finish(b);
  if (rc != SQLITE_DONE) {
    error = sqlite3_errstr(rc);
    return false;
  }
  return true;
}

bool exec_on(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// Anything at the path counts, a directory too. False also when the path cannot be looked up.
bool file_exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

}  // namespace

// Copies the store to a new file over a read-only connection, so it needs no SqliteStore and can
// run beside one that is in use. If a later step fails, the new file is removed and no half-made
// backup is left.
bool SqliteStore::backup(const std::string& store_path, const std::string& file, std::string& error) {
  if (!file_exists(store_path)) {
    error = "there is no store at " + store_path;
    return false;
  }
  if (file_exists(file)) {
    error = file + " already exists; it was left as it is";
    return false;
  }
  Conn src;
  if (sqlite3_open_v2(store_path.c_str(), &src.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    error = "cannot open the store " + store_path + ": " + src.message();
    return false;
  }
  sqlite3_busy_timeout(src.db, 5000);
  // Made owner-only before SQLite writes a byte: the store holds password hashes.
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  // O_EXCL makes the open fail if the file has appeared since the check above, so another's file
  // is not overwritten.
  if (fd < 0) {
    error = "cannot create " + file + ": " + std::strerror(errno);
    return false;
  }
  ::close(fd);
  // The inner block closes the target connection before a failed file is removed.
  bool ok = false;
  {
    Conn dst;
    // Opened without CREATE: the file exists and is empty, which SQLite takes as a new database.
    if (sqlite3_open_v2(file.c_str(), &dst.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      error = "cannot write " + file + ": " + dst.message();
    } else if (copy_pages(src.db, dst.db, error)) {
      // One self-contained file, with no log of its own to keep beside it.
      ok = exec_on(dst.db, "PRAGMA journal_mode=DELETE");
      if (!ok) error = "cannot finish " + file + ": " + dst.message();
    } else {
      error = "the backup failed: " + error;
    }
  }
  if (!ok) std::remove(file.c_str());
  return ok;
}

// Replaces the store's content with the backup's. All the checks run on the backup before the
// store is opened, so a refused backup leaves the store untouched. A backup with an older schema
// is accepted; the constructor migrates it when the store is next opened.
bool SqliteStore::restore(const std::string& file, const std::string& store_path, std::string& error) {
  Conn src;
  if (!file_exists(file) || sqlite3_open_v2(file.c_str(), &src.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    error = "cannot open the backup " + file;
    return false;
  }
  {
    sqlite3_stmt* st = nullptr;
    // Stays -1 if the version cannot be read. That fails the test for at least 1 below, as does
    // the 0 of an SQLite file that never had a version set.
    int version = -1;
    bool intact = false, is_store = false;
    if (sqlite3_prepare_v2(src.db, "PRAGMA quick_check", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW) {
      const unsigned char* t = sqlite3_column_text(st, 0);
      intact = t && std::strcmp(reinterpret_cast<const char*>(t), "ok") == 0;
    }
    // Finalizing a null statement does nothing, so a failed prepare needs no case of its own.
    sqlite3_finalize(st);
    st = nullptr;
    if (intact && sqlite3_prepare_v2(src.db, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      version = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    st = nullptr;
    if (intact && sqlite3_prepare_v2(src.db, "SELECT 1 FROM sqlite_master WHERE type='table' AND name='worlds'", -1,
                                     &st, nullptr) == SQLITE_OK)
      is_store = sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    if (!intact) {
      error = "the backup " + file + " is damaged or not a database; nothing was restored";
      return false;
    }
    if (!is_store || version < 1) {
      error = "the backup " + file + " is not a store of this service; nothing was restored";
      return false;
    }
    if (version > kSchemaVersion) {
      error = "the backup " + file + " has schema version " + std::to_string(version) + ", newer than this service (" +
              std::to_string(kSchemaVersion) + "); nothing was restored";
      return false;
    }
  }
  Conn dst;
  if (sqlite3_open_v2(store_path.c_str(), &dst.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    error = "cannot open the store " + store_path + ": " + dst.message();
    return false;
  }
  sqlite3_busy_timeout(dst.db, 5000);
  // Opening the store first reads any log left beside it, so the copy replaces that too.
  if (!copy_pages(src.db, dst.db, error)) {
    error = "the restore failed (the store is as it was): " + error;
    return false;
  }
  // Leaves the store in WAL mode, as the constructor sets it, with the log written into the main
  // file and emptied. The copy is already in place here, so the message does not say that the
  // store is as it was.
  if (!exec_on(dst.db, "PRAGMA journal_mode=WAL") || !exec_on(dst.db, "PRAGMA wal_checkpoint(TRUNCATE)")) {
    error = "the restore was copied but not settled: " + dst.message();
    return false;
  }
  return true;
}

// ---- accounts ----

namespace {
// The parameters stand in the order in which both lookups select the columns.
Account read_account(const std::string& id, const std::string& email, const std::string& hash,
                     const std::string& provider, int64_t tester) {
  Account a;
  a.id = id;
  a.email = email;
  a.password_hash = hash;
  a.provider = provider;
  a.tester = tester != 0;
  return a;
}
}  // namespace

// The address is compared byte for byte, so it must come in the form in which it was stored.
std::optional<Account> SqliteStore::account_by_email(const std::string& email) {
  Stmt st(*this, "SELECT id, email, password_hash, provider, tester FROM accounts WHERE email=?");
  st.bind(1, email);
  if (st.step() != SQLITE_ROW) return std::nullopt;
  return read_account(st.text(0), st.text(1), st.text(2), st.text(3), st.integer(4));
}

std::optional<Account> SqliteStore::account_by_id(const std::string& id) {
  Stmt st(*this, "SELECT id, COALESCE(email, ''), password_hash, provider, tester FROM accounts WHERE id=?");
  st.bind(1, id);
  if (st.step() != SQLITE_ROW) return std::nullopt;
  return read_account(st.text(0), st.text(1), st.text(2), st.text(3), st.integer(4));
}

// Provider and subject form the key together: the same subject under two providers is two
// identities.
std::optional<std::string> SqliteStore::identity(const std::string& provider, const std::string& subject) {
  Stmt st(*this, "SELECT user_id FROM identities WHERE provider=? AND subject=?");
  st.bind(1, provider).bind(2, subject);
  if (st.step() != SQLITE_ROW) return std::nullopt;
  return st.text(0);
}

// Uses step(), so an id or address that is already taken gives false without an error in the log.
bool SqliteStore::add_account(const Account& a, double now) {
  Stmt st(*this, "INSERT INTO accounts (id, email, password_hash, provider, tester, created_at) VALUES (?,?,?,?,?,?)");
  st.bind(1, a.id);
  // The column is UNIQUE, which would let only one account have an empty text. NULLs do not count
  // as equal, so any number of accounts can go without an address.
  if (a.email.empty()) st.bind_null(2);
  else st.bind(2, a.email);
  st.bind(3, a.password_hash).bind(4, a.provider).bind_int(5, a.tester ? 1 : 0).bind(6, now);
  return st.step() == SQLITE_DONE;
}

// False if the pair is already tied to an account; the earlier tie stays.
bool SqliteStore::add_identity(const std::string& provider, const std::string& subject,
                               const std::string& user_id) {
  Stmt st(*this, "INSERT INTO identities (provider, subject, user_id) VALUES (?,?,?)");
  st.bind(1, provider).bind(2, subject).bind(3, user_id);
  return st.step() == SQLITE_DONE;
}

bool SqliteStore::set_password_hash(const std::string& user_id, const std::string& hash) {
  Stmt st(*this, "UPDATE accounts SET password_hash=? WHERE id=?");
  st.bind(1, hash).bind(2, user_id);
  // An UPDATE that matches no row succeeds too, so the count tells a missing account. A row set to
  // the value it already had still counts as changed.
  return st.run() && sqlite3_changes(_db) == 1;
}

bool SqliteStore::set_tester(const std::string& user_id, bool on) {
  Stmt st(*this, "UPDATE accounts SET tester=? WHERE id=?");
  st.bind_int(1, on ? 1 : 0).bind(2, user_id);
  return st.run() && sqlite3_changes(_db) == 1;
}

// Opens no transaction itself, and a failed step does not stop the rest: a caller that wants all
// or nothing wraps it in begin() and commit(), or rollback() on false. Worlds, invites and log
// entries are not touched.
bool SqliteStore::delete_account(const std::string& user_id) {
  bool ok = true;
  {
    // Must come before the sessions are deleted: the tokens carry no user id and are found only
    // through them.
    Stmt st(*this, "DELETE FROM refresh_tokens WHERE session_id IN (SELECT id FROM sessions WHERE user_id=?)");
    st.bind(1, user_id);
    ok = st.run() && ok;
  }
  const char* const sqls[] = {"DELETE FROM sessions WHERE user_id=?", "DELETE FROM identities WHERE user_id=?",
                              "DELETE FROM accounts WHERE id=?", "DELETE FROM users WHERE id=?",
                              "DELETE FROM memberships WHERE user_id=?", "DELETE FROM attempts WHERE user_id=?"};
  for (const char* sql : sqls) {
    Stmt st(*this, sql);
    st.bind(1, user_id);
    ok = st.run() && ok;
  }
  return ok;
}

// ---- sessions ----

bool SqliteStore::add_session(const std::string& id, const std::string& user_id, double now) {
  Stmt st(*this, "INSERT INTO sessions (id, user_id, revoked, created_at) VALUES (?,?,0,?)");
  st.bind(1, id).bind(2, user_id).bind(3, now);
  return st.step() == SQLITE_DONE;
}

// A revoked session is returned as well, so the caller has to look at `revoked`.
std::optional<SessionRow> SqliteStore::session(const std::string& id) {
  Stmt st(*this, "SELECT id, user_id, revoked FROM sessions WHERE id=?");
  st.bind(1, id);
  if (st.step() != SQLITE_ROW) return std::nullopt;
  SessionRow r;
  r.id = st.text(0);
  r.user_id = st.text(1);
  r.revoked = st.integer(2) != 0;
  return r;
}

// True for an unknown or already revoked id too, so it can be repeated. The session's refresh
// tokens stay until sweep() removes them.
bool SqliteStore::revoke_session(const std::string& id) {
  Stmt st(*this, "UPDATE sessions SET revoked=1 WHERE id=?");
  st.bind(1, id);
  return st.run();
}

bool SqliteStore::revoke_sessions_of(const std::string& user_id) {
  Stmt st(*this, "UPDATE sessions SET revoked=1 WHERE user_id=?");
  st.bind(1, user_id);
  return st.run();
}

// replaced_at and child_hash take their defaults, 0 and an empty text, which mark a token not yet
// replaced.
bool SqliteStore::add_refresh(const std::string& hash, const std::string& session_id, double now) {
  Stmt st(*this, "INSERT INTO refresh_tokens (hash, session_id, issued_at) VALUES (?,?,?)");
  st.bind(1, hash).bind(2, session_id).bind(3, now);
  return st.step() == SQLITE_DONE;
}

std::optional<RefreshRow> SqliteStore::refresh_row(const std::string& hash) {
  Stmt st(*this, "SELECT hash, session_id, issued_at, replaced_at, child_hash FROM refresh_tokens WHERE hash=?");
  st.bind(1, hash);
  if (st.step() != SQLITE_ROW) return std::nullopt;
  RefreshRow r;
  r.hash = st.text(0);
  r.session_id = st.text(1);
  r.issued_at = st.real(2);
  r.replaced_at = st.real(3);
  r.child_hash = st.text(4);
  return r;
}

// The old row stays and points to its successor, so refresh_row() can still tell when the token
// was replaced and by which.
bool SqliteStore::mark_replaced(const std::string& hash, const std::string& child_hash, double now) {
  Stmt st(*this, "UPDATE refresh_tokens SET replaced_at=?, child_hash=? WHERE hash=?");
  st.bind(1, now).bind(2, child_hash).bind(3, hash);
  return st.run();
}

// Records the hit and then counts, so the result includes the present one and is at least 1 for a
// positive window. -1 means that the store failed.
int64_t SqliteStore::hit(const std::string& key, double now, double window) {
  {
    Stmt st(*this, "INSERT INTO rate_hits (key, t) VALUES (?,?)");
    st.bind(1, key).bind(2, now);
    if (!st.run()) return -1;
  }
  Stmt st(*this, "SELECT COUNT(*) FROM rate_hits WHERE key=? AND t>?");
  // The window is open at its far end: with now = 1000 and window = 60, a hit at 940 no longer
  // counts and one at 941 does.
  st.bind(1, key).bind(2, now - window);
  if (st.step() != SQLITE_ROW) return -1;
  return st.integer(0);
}

// A hash that is already waiting gives false, and the waiting entry stays.
bool SqliteStore::put_code(const std::string& code_hash, const Json& data, double expires_at) {
  Stmt st(*this, "INSERT INTO signin_codes (hash, data, expires_at) VALUES (?,?,?)");
  st.bind(1, code_hash).bind(2, dump(data)).bind(3, expires_at);
  return st.step() == SQLITE_DONE;
}

// A code works once: its row is deleted before the expiry and the content are looked at, so an
// expired or unreadable one is used up as well.
std::optional<Json> SqliteStore::take_code(const std::string& code_hash, double now) {
  std::string text;
  double exp = 0;
  {
    Stmt st(*this, "SELECT data, expires_at FROM signin_codes WHERE hash=?");
    st.bind(1, code_hash);
    if (st.step() != SQLITE_ROW) return std::nullopt;
    text = st.text(0);
    exp = st.real(1);
  }
  Stmt del(*this, "DELETE FROM signin_codes WHERE hash=?");
  del.bind(1, code_hash);
  // If the row could not be removed nothing is handed out, as the code could then be taken a
  // second time.
  if (!del.run()) return std::nullopt;
  Json v;
  if (exp <= now || !parse_json(text, v)) return std::nullopt;
  return v;
}

// False for an unknown account and for a failed read as well.
bool SqliteStore::is_tester(const std::string& user_id) {
  Stmt st(*this, "SELECT tester FROM accounts WHERE id=?");
  st.bind(1, user_id);
  return st.step() == SQLITE_ROW && st.integer(0) != 0;
}

}  // namespace tw::service
