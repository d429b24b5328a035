#pragma once
// The embedded store: one SQLite file in WAL mode. One process, one writer.
#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "service/store.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace tw::service {

class SqliteStore : public Store {
 public:
  static constexpr int kSchemaVersion = 2;
  // The lists of a world that only grow, kept as rows of their own (world_items) so that an
  // action writes its new entries, not the list; the world row holds an empty list in their
  // place, which keeps the record's key order.
  static constexpr const char* kListNames[2] = {"events", "memories"};

  // Opens or creates the file. A file that is not a store, or one of a newer schema, leaves
  // the store not ok with a message, and the file untouched.
  explicit SqliteStore(const std::string& path);
  ~SqliteStore() override;
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  bool ok() const override { return _db && _error.empty(); }
  const std::string& error() const override { return _error; }
  int schema_version() const override { return _version; }

  bool begin() override;
  bool commit() override;
  void rollback() override;

  bool load_working_set(const WorkingSetQuery& q, Json& db) override;
  using Store::write_changes;
  bool write_changes(const Json& before, Json& after, const ChangedWorlds& changed, bool& conflict) override;
  std::optional<std::string> world_of(const std::string& user) override;
  bool is_member(const std::string& user, const std::string& world_id) override;
  bool sweep(double now, double log_keep_seconds) override;

  std::optional<Account> account_by_email(const std::string& email) override;
  std::optional<Account> account_by_id(const std::string& id) override;
  std::optional<std::string> identity(const std::string& provider, const std::string& subject) override;
  bool add_account(const Account& a, double now) override;
  bool add_identity(const std::string& provider, const std::string& subject,
                    const std::string& user_id) override;
  bool set_password_hash(const std::string& user_id, const std::string& hash) override;
  bool set_tester(const std::string& user_id, bool on) override;
  bool delete_account(const std::string& user_id) override;

  bool add_session(const std::string& id, const std::string& user_id, double now) override;
  std::optional<SessionRow> session(const std::string& id) override;
  bool revoke_session(const std::string& id) override;
  bool revoke_sessions_of(const std::string& user_id) override;
  bool add_refresh(const std::string& hash, const std::string& session_id, double now) override;
  std::optional<RefreshRow> refresh_row(const std::string& hash) override;
  bool mark_replaced(const std::string& hash, const std::string& child_hash, double now) override;

  int64_t hit(const std::string& key, double now, double window) override;
  bool put_code(const std::string& code_hash, const Json& data, double expires_at) override;
  std::optional<Json> take_code(const std::string& code_hash, double now) override;
  bool is_tester(const std::string& user_id) override;

  // A consistent copy of the store at `store_path` in a new single file `file` (owner-only),
  // through SQLite's backup interface, so it may run while the service serves. False with a
  // message; an existing `file` is never written over.
  static bool backup(const std::string& store_path, const std::string& file, std::string& error);
  // Replaces the store's contents with the backup `file` (checked first: readable, undamaged,
  // a store of this service and no newer schema). The store's write-ahead log is taken into
  // the file and emptied, so nothing newer survives beside it. Only while no service runs.
  static bool restore(const std::string& file, const std::string& store_path, std::string& error);

  // Diagnostics for tests and the benchmark: parsed-world cache hits and misses.
  int cache_hits() const { return _cache_hits; }
  int cache_misses() const { return _cache_misses; }

 private:
  class Stmt;
  // The stored rows of one list: each entry's key (its "id") and its row's position.
  struct ListRows {
    std::vector<std::string> keys;
    std::vector<int64_t> pos;
  };
  using Lists = std::array<ListRows, 2>;
  bool exec(const char* sql);
  bool migrate();
  sqlite3_stmt* prepare(const char* sql);
  bool load_world(const std::string& id, Json& worlds);
  // Fills the world's lists from their rows; false when a row cannot be read.
  bool load_lists(const std::string& id, Json& world, Lists& lists);
  // Writes what changed in the world's lists since `old` and answers the rows now stored.
  // `old` is null when the stored rows are not known: the lists are then rewritten.
  bool write_lists(const std::string& id, const Json& world, const Lists* old, Lists& now, bool& wrote);
  bool migrate_to_item_rows();
  bool load_invites_of(const std::string& world_id, Json& invites);
  bool load_user(const std::string& id, Json& users);
  bool load_membership(const std::string& id, Json& memberships);
  bool load_world_with_members(const std::string& world_id, Json& db);
  void fail_sql(const char* what);

  sqlite3* _db = nullptr;
  std::string _path;
  std::string _error;
  int _version = 0;
  bool _in_tx = false;
  std::map<std::string, sqlite3_stmt*> _stmts;

  // A parsed world with the digest of its stored text: a call that may have changed it is
  // told apart from one that did not by the digest of the text it would write.
  struct CachedWorld {
    int64_t rev = 0;
    Json world;
    std::string digest;
    uint64_t used = 0;
    Lists lists;
  };
  struct Loaded {
    int64_t rev = 0;
    std::string digest;
    Lists lists;
  };
  // Parsed worlds kept at most; the least recently used goes first.
  static constexpr size_t kCacheWorlds = 512;
  void cache_put(const std::string& id, CachedWorld cw);
  uint64_t _use = 0;
  std::map<std::string, CachedWorld> _cache;
  std::map<std::string, Loaded> _loaded;          // worlds lent to the open transaction
  std::map<std::string, CachedWorld> _pending;    // cache entries that wait for the commit
  std::vector<std::string> _pending_drop;
  std::set<std::string> _stub_log_ids;  // recent log entries loaded without their answers
  int _cache_hits = 0, _cache_misses = 0;
};

}  // namespace tw::service
