#pragma once
// LocalBackend: the offline sandbox host. Runs the in-process game server over a database kept
// in one JSON file per sandbox in the per-user data folder (its tables, and a format mark), so
// several instances on one machine (one per profile letter) can play together. A lock directory serialises their
// load-handle-save steps (it names its holder, so a lock whose holder has stopped is taken
// over at once); every profile signs in with a local identity of its own.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/json.hpp"
#include "core/scheduler.hpp"
#include "core/task.hpp"
#include "networking/backend_impl.hpp"
#include "networking/sandbox_text.hpp"
#include "server/local_server.hpp"

namespace tw {

class Config;
class GameData;

struct LocalBackendOptions {
  std::string data_dir;  // the per-user data folder; user_data_dir() when empty
  std::string sandbox = "world";
  std::string profile = "A";
  int latency_ms = 25;
  // The simulated latency is waited on this scheduler; without one there is no wait.
  Scheduler* scheduler = nullptr;
  ServerOptions server;

  static LocalBackendOptions from_config(const Config& config, Scheduler* scheduler);
};

class LocalBackend : public BackendImpl {
 public:
  static constexpr int LOCK_TRIES = 100;
  static constexpr int LOCK_SLEEP_MS = 10;
  // Only for a lock that names no holder (an older build's, or anything else at the lock
  // path): far longer than the slowest save. A named holder is asked, never timed out.
  static constexpr double LOCK_STALE_SECONDS = 30.0;
  // In a browser the tabs share the sandbox through the page's storage, and the lock is the
  // page's Web Lock of this name plus the sandbox name, waited for at most this long.
  static constexpr const char* WEB_LOCK_PREFIX = "tansywick-sandbox-";
  static constexpr double WEB_LOCK_WAIT_SECONDS = 5.0;

  LocalBackend(const GameData& data, LocalBackendOptions opts);
  ~LocalBackend() override;

  // The signed-in user id (Auth connects it); calls answer "not_signed_in" while it is empty.
  std::function<std::string()> signed_in_user;
  // Tells the other sandbox instances about a change: (event, payload). Realtime connects it.
  std::function<void(const std::string&, const Json&)> broadcast;

  int latency_ms = 25;

  // ---- BackendImpl ----
  Task<Json> call_fn(std::string fn, Json args) override;
  Task<Json> sign_in_id_token(std::string provider, std::string id_token, std::string raw_nonce) override;
  Task<Json> sign_in_email(std::string email, std::string password) override;
  Task<Json> sign_up_email(std::string email, std::string password) override;
  Task<Json> sign_in_password(std::string email, std::string password) override;
  Task<Json> refresh(std::string refresh_token) override;
  Task<Json> delete_account() override;
  Task<Json> recover_account(std::string email, std::string world_name, std::string birth_date,
                             std::string new_password) override;

  // ---- synchronous cores (the async operations above end in these) ----
  // One backend function under the lock, without the simulated latency.
  Json call_now(const std::string& fn, const Json& args);
  Json local_session();
  Json delete_account_now();
  Json recover_account_now(const std::string& world_name, const std::string& birth_date);
  // Under the lock: a fresh empty database, saved. False (and nothing changed) without the lock.
  bool reset_sandbox();

  // Whole-valued reals below 1e9 in magnitude become integers, in place, recursively.
  static void fix_ints(Json& value);
  static Json _fix_ints(Json value) {
    fix_ints(value);
    return value;
  }

  // ---- files ----
  const std::string& db_path() const { return _db_path; }
  const std::string& lock_dir() const { return _lock_dir; }
  const std::string& user_file() const { return _user_file; }
  bool acquire_lock();
  void release_lock();
  bool lock_held() const { return _lock_held; }
  std::string web_lock_name() const { return WEB_LOCK_PREFIX + _opts.sandbox; }
  // Brings the database in memory up to date with the file (see the .cpp for the rules).
  // False when the file is there but could be neither read nor set aside, or is of a newer
  // format than this build reads: nothing may be written over it then.
  bool load_db();
  // Writes the whole database atomically; false when it could not be written.
  bool save_db();

  // Writable access from outside a call is not recorded: the next save writes everything.
  LocalServer& server() {
    _text.forget();
    return *_server;
  }
  Json& db() {
    _text.forget();
    return _db;
  }
  const Json& db() const { return _db; }
  // How many times the file was actually read and parsed (cache checks).
  int file_reads() const { return _file_reads; }

 private:
  struct FileStamp {
    bool valid = false;
    uint64_t dev = 0, ino = 0;
    int64_t size = 0, mtime_ns = 0, ctime_ns = 0;
    bool operator==(const FileStamp& o) const {
      return valid == o.valid && dev == o.dev && ino == o.ino && size == o.size && mtime_ns == o.mtime_ns &&
             ctime_ns == o.ctime_ns;
    }
  };
  static FileStamp stamp_of(const std::string& path);
  // True when what stands at the lock path is left over: its holder has stopped or, naming
  // none, it is older than LOCK_STALE_SECONDS. Fills in its identity for take_over_lock.
  bool lock_is_stale(uint64_t& dev, uint64_t& ino) const;
  void take_over_lock(uint64_t dev, uint64_t ino);
  std::string lock_owner_file() const { return _lock_dir + "/owner"; }
  void replace_db(Json db);
  // Writes what `changed` names anew and the rest from the kept pieces (all when null).
  bool write_db(const LocalServer::Changes* changed);
  void roll_back();
  bool set_corrupt_file_aside();
  std::string path_in_data_dir(const std::string& name) const;
  // One step under the page's Web Lock (in a browser; elsewhere it runs at once).
  Task<Json> under_web_lock(std::function<Json()> step);
  void notify(const std::string& event, const Json& payload);

  const GameData& _data;
  LocalBackendOptions _opts;
  std::string _data_dir, _db_path, _lock_dir, _user_file;
  Json _db = Json::object();
  std::unique_ptr<LocalServer> _server;
  SandboxText _text;          // the file's text in pieces, as last read or written
  FileStamp _stamp;           // the file as last read or written
  std::string _committed;     // text of the database as last read or written
  bool _have_committed = false;
  std::string _session_id_fallback;  // when the user id file cannot be written
  bool _lock_held = false;
  bool _in_web_lock = false;  // the page's Web Lock stands in for the lock directory
  std::string _lock_owner;  // the holder record written into the lock held now ("" when none)
  int _file_reads = 0;
};

}  // namespace tw
