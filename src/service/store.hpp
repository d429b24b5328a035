#pragma once
// The service's storage: the game server's tables, loaded per call as a small working set and
// written back as row changes in one transaction, plus accounts, sessions, rate counters,
// one-time sign-in codes and testers. SQLite is the default; the interface keeps to rows and
// transactions so that a shared database server can stand behind it later.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/json.hpp"

namespace tw::service {

// Which rows of the six game tables one backend call may touch.
struct WorkingSetQuery {
  std::string user;
  std::string request_id;   // game_action: the log entry of this id
  double log_since = 0.0;   // game_action: the user's log entries from this time on
  // game_action: at most this many of them, the newest: the rate limit can count no further.
  int64_t log_limit = 1000;
  std::string invite_code;  // join_world: the (normalised) code it names
};

// The worlds a call is known to have changed, added or removed; any may have when not known.
struct ChangedWorlds {
  bool known = false;
  std::set<std::string> ids;
};

struct Account {
  std::string id;
  std::string email;
  std::string password_hash;  // "" for accounts that only sign in through a provider
  std::string provider;       // the provider of the first sign-in ("email", "google")
  bool tester = false;
};

struct SessionRow {
  std::string id;
  std::string user_id;
  bool revoked = false;
};

struct RefreshRow {
  std::string hash;
  std::string session_id;
  double issued_at = 0.0;
  double replaced_at = 0.0;  // 0 while it is the session's current token
  std::string child_hash;
};

class Store {
 public:
  virtual ~Store() = default;

  // A store that failed to open says why here; nothing else may be called then.
  virtual bool ok() const = 0;
  virtual const std::string& error() const = 0;
  virtual int schema_version() const = 0;

  // ---- transactions: one writer; every call below runs inside or outside one ----
  virtual bool begin() = 0;
  virtual bool commit() = 0;
  virtual void rollback() = 0;

  // ---- game tables ----
  // Fills `db` with the six tables holding only the rows the call may need. False on a
  // store failure, and for a world whose stored record cannot be read: that record is kept
  // as it is and every call on it is refused, instead of the world seeming gone. Inside a
  // transaction a cached world is moved into `db`; write_changes or rollback settles it.
  virtual bool load_working_set(const WorkingSetQuery& q, Json& db) = 0;
  // Writes every row that differs between `before` and `after` (added, changed, removed).
  // `before` is the working set as loaded; its world rows may be left null. A loaded world
  // outside `changed` (when known) is taken back as it was, without a write; any other is
  // written only when its text differs from the stored one. The worlds of `after` are moved
  // out, back into the store's cache.
  // A row added under a key that meanwhile exists is a conflict: false with `conflict` set.
  virtual bool write_changes(const Json& before, Json& after, const ChangedWorlds& changed, bool& conflict) = 0;
  // The same, leaving `after` as it is.
  bool write_changes(const Json& before, const Json& after, bool& conflict) {
    Json copy = after;
    return write_changes(before, copy, ChangedWorlds{}, conflict);
  }
  // The world ids and names a user is a member of (at most one), and membership itself.
  virtual std::optional<std::string> world_of(const std::string& user) = 0;
  virtual bool is_member(const std::string& user, const std::string& world_id) = 0;
  // Whole-table sweeps the working set cannot see: spent invites, old log entries, old
  // rate counters and codes.
  virtual bool sweep(double now, double log_keep_seconds) = 0;

  // ---- accounts ----
  virtual std::optional<Account> account_by_email(const std::string& email) = 0;
  virtual std::optional<Account> account_by_id(const std::string& id) = 0;
  virtual std::optional<std::string> identity(const std::string& provider,
                                              const std::string& subject) = 0;
  virtual bool add_account(const Account& a, double now) = 0;
  virtual bool add_identity(const std::string& provider, const std::string& subject,
                            const std::string& user_id) = 0;
  virtual bool set_password_hash(const std::string& user_id, const std::string& hash) = 0;
  virtual bool set_tester(const std::string& user_id, bool on) = 0;
  // Removes the account, its identities, sessions and refresh tokens.
  virtual bool delete_account(const std::string& user_id) = 0;

  // ---- sessions and refresh tokens (only hashes are stored) ----
  virtual bool add_session(const std::string& id, const std::string& user_id, double now) = 0;
  virtual std::optional<SessionRow> session(const std::string& id) = 0;
  virtual bool revoke_session(const std::string& id) = 0;
  virtual bool revoke_sessions_of(const std::string& user_id) = 0;
  virtual bool add_refresh(const std::string& hash, const std::string& session_id, double now) = 0;
  virtual std::optional<RefreshRow> refresh_row(const std::string& hash) = 0;
  virtual bool mark_replaced(const std::string& hash, const std::string& child_hash, double now) = 0;

  // ---- rate counters: records one hit and answers the hits within the window, this one included
  virtual int64_t hit(const std::string& key, double now, double window) = 0;

  // ---- one-time sign-in codes (stored by hash) ----
  virtual bool put_code(const std::string& code_hash, const Json& data, double expires_at) = 0;
  // Removes the code and answers its data when it was there and had not expired.
  virtual std::optional<Json> take_code(const std::string& code_hash, double now) = 0;

  // ---- tester accounts ----
  virtual bool is_tester(const std::string& user_id) = 0;
};

}  // namespace tw::service
