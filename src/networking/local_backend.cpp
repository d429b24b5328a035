#include "networking/local_backend.hpp"
#include "core/strings.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/config.hpp"
#include "core/log.hpp"
#include "core/paths.hpp"
#include "core/user_dir.hpp"
#include "core/web_platform.hpp"
#include "server/world_functions.hpp"

namespace tw {

namespace {

double unix_now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void sleep_ms(int ms) {
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

// Never throws on odd text: a bad UTF-8 sequence is replaced rather than failing the write.
std::string to_text(const Json& v) { return v.dump(-1, ' ', false, Json::error_handler_t::replace); }

Json fail(const std::string& code) { return Json{{"ok", false}, {"error", code}}; }

// Gives the lock back however the step ends, so a surprise never blocks the other instances.
struct LockRelease {
  LocalBackend& b;
  ~LockRelease() { b.release_lock(); }
};

bool is_ok(const Json& answer) { return jbool(answer, "ok"); }

// ---- who holds the lock: process id, its start time and the boot, so a reused id is not
// mistaken for the holder. Where /proc is missing the start time and boot read as empty.

std::string first_line(const std::string& path) {
  std::string text;
  if (!read_text_file(path, text)) return "";
  size_t end = text.find('\n');
  return ascii_trim(end == std::string::npos ? text : text.substr(0, end));
}

std::string boot_id() {
  static const std::string id = first_line("/proc/sys/kernel/random/boot_id");
  return id;
}

// Field 22 of /proc/PID/stat: clock ticks from boot to the process start.
std::string process_start(long pid) {
  std::string text;
  if (!read_text_file("/proc/" + std::to_string(pid) + "/stat", text)) return "";
  size_t paren = text.rfind(')');
  if (paren == std::string::npos) return "";
  std::istringstream fields(text.substr(paren + 1));
  std::string f;
  for (int i = 3; i <= 22 && (fields >> f); ++i) {
    if (i == 22) return f;
  }
  return "";
}

struct LockOwner {
  long pid = 0;
  std::string start, boot;
};

std::string owner_text(const LockOwner& o) {
  return std::to_string(o.pid) + " " + (o.start.empty() ? "-" : o.start) + " " + (o.boot.empty() ? "-" : o.boot) + "\n";
}

bool parse_owner(const std::string& text, LockOwner& o) {
  std::istringstream in(text);
  std::string pid, start, boot;
  if (!(in >> pid >> start >> boot) || pid.empty() || pid.size() > 18) return false;
  for (char c : pid)
    if (c < '0' || c > '9') return false;
  o.pid = std::stol(pid);
  o.start = start == "-" ? "" : start;
  o.boot = boot == "-" ? "" : boot;
  return o.pid > 0;
}

const LockOwner& this_process() {
  static const LockOwner me = [] {
    LockOwner o;
    o.pid = static_cast<long>(::getpid());
    o.start = process_start(o.pid);
    o.boot = boot_id();
    return o;
  }();
  return me;
}

bool owner_alive(const LockOwner& o) {
  if (!o.boot.empty() && !boot_id().empty() && o.boot != boot_id()) return false;
  if (::kill(static_cast<pid_t>(o.pid), 0) != 0 && errno == ESRCH) return false;
  // A live process under a reused id started at another time.
  if (!o.start.empty()) {
    std::string now = process_start(o.pid);
    if (!now.empty() && now != o.start) return false;
  }
  return true;
}

}  // namespace

LocalBackendOptions LocalBackendOptions::from_config(const Config& config, Scheduler* scheduler) {
  LocalBackendOptions o;
  o.sandbox = config.sandbox();
  o.profile = config.profile();
  o.scheduler = scheduler;
  o.server.dev_build = config.is_dev_build();
  return o;
}

LocalBackend::LocalBackend(const GameData& data, LocalBackendOptions opts)
    : latency_ms(opts.latency_ms), _data(data), _opts(std::move(opts)) {
  _data_dir = _opts.data_dir.empty() ? user_data_dir() : _opts.data_dir;
  _db_path = path_in_data_dir("sandbox_" + _opts.sandbox + ".json");
  _lock_dir = path_in_data_dir("sandbox_" + _opts.sandbox + ".lock");
  _user_file = path_in_data_dir("sandbox_user_" + _opts.sandbox + "_" + _opts.profile + ".txt");
  _server = std::make_unique<LocalServer>(_data, _db, _opts.server);
}

LocalBackend::~LocalBackend() {
  if (_lock_held) release_lock();
}

std::string LocalBackend::path_in_data_dir(const std::string& name) const {
  if (_data_dir.empty()) return name;
  if (_data_dir.back() == '/') return _data_dir + name;
  return _data_dir + "/" + name;
}

// ---------------------------------------------------------------- files

LocalBackend::FileStamp LocalBackend::stamp_of(const std::string& path) {
  FileStamp s;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return s;
  s.valid = true;
  s.dev = static_cast<uint64_t>(st.st_dev);
  s.ino = static_cast<uint64_t>(st.st_ino);
  s.size = static_cast<int64_t>(st.st_size);
  s.mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  s.ctime_ns = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
  return s;
}

void LocalBackend::replace_db(Json db) {
  _text.forget();
  _db = std::move(db);
  _server = std::make_unique<LocalServer>(_data, _db, _opts.server);
}

bool LocalBackend::load_db() {
  const FileStamp now = stamp_of(_db_path);
  // No file: the database in memory stands (the first save creates the file).
  if (!now.valid) return true;
  // Our own last read or write, untouched since: every other writer renames a new file in
  // place (new inode) or rewrites it (new size or times), so this never hides a change.
  if (now == _stamp && _have_committed) return true;

  std::string text;
  if (!read_text_file(_db_path, text)) {
    // There but unreadable just now: writing over it could lose what it holds.
    log::error("Could not read the sandbox " + _db_path);
    return false;
  }
  ++_file_reads;
  // Entries whose bytes are those this instance last wrote or read keep their value; only
  // what another instance changed is parsed.
  std::string why;
  int64_t format = SandboxText::kFormat;
  const SandboxText::Read read = _text.read(text, _db, &why, &format);
  if (read == SandboxText::Read::newer) {
    // A later build's file: refused whole, never moved or written over.
    log::error("The sandbox " + _db_path + " is format " + std::to_string(format) + ", newer than this build reads (" +
               std::to_string(SandboxText::kFormat) + "); it is left untouched");
    return false;
  }
  if (read == SandboxText::Read::damaged) {
    log::error("Invalid JSON: " + _db_path + (why.empty() ? "" : " (" + why + ")"));
    // Only the lock holder may move the file: without it another instance could be
    // renaming a good file into place at this very moment.
    if (_lock_held) return set_corrupt_file_aside();
    return true;
  }
  // The server over the database read (it adds any table the file lacked).
  _server = std::make_unique<LocalServer>(_data, _db, _opts.server);
  _stamp = now;
  _committed = std::move(text);
  _have_committed = true;
  return true;
}

bool LocalBackend::set_corrupt_file_aside() {
  // Keep the unreadable file for inspection instead of writing over it.
  std::string aside = _db_path + ".corrupt-" + std::to_string(static_cast<long long>(unix_now()));
  for (int n = 1; stamp_of(aside).valid && n < 100; ++n) {
    aside = _db_path + ".corrupt-" + std::to_string(static_cast<long long>(unix_now())) + "-" + std::to_string(n);
  }
  if (std::rename(_db_path.c_str(), aside.c_str()) != 0) {
    log::error("Could not set aside the unreadable sandbox " + _db_path + "; it is left untouched");
    return false;
  }
  log::error("The unreadable sandbox was moved to " + aside);
  // Continue from the last whole database this instance saw, or an empty one.
  if (!_have_committed) replace_db(Json::object());
  _stamp = FileStamp{};
  return true;
}

bool LocalBackend::save_db() { return write_db(nullptr); }

bool LocalBackend::write_db(const LocalServer::Changes* changed) {
  std::string text = _text.write(_db, changed);
  if (!write_text_file_atomic(_db_path, text)) {
    _text.forget();
    return false;
  }
  _stamp = stamp_of(_db_path);
  _committed = std::move(text);
  _have_committed = true;
  return true;
}

void LocalBackend::roll_back() {
  // The change of a call whose save failed must not survive in memory either.
  Json db = Json::object();
  if (_have_committed) {
    SandboxText whole;
    Json parsed;
    if (whole.read(_committed, parsed) == SandboxText::Read::ok) db = std::move(parsed);
  }
  replace_db(std::move(db));
  _stamp = FileStamp{};  // read the file again next time
}

bool LocalBackend::acquire_lock() {
  if (_lock_held) return true;
  if (_in_web_lock) {
    _lock_held = true;
    return true;
  }
  std::error_code ec;
  std::filesystem::create_directories(_data_dir, ec);
  for (int attempt = 0; attempt < LOCK_TRIES; ++attempt) {
    if (::mkdir(_lock_dir.c_str(), 0755) == 0) {
      _lock_held = true;
      // Written straight after taking it; until then the lock's age speaks for it. The last
      // word tells this holding apart from any other of the same process.
      std::string text = owner_text(this_process());
      text.insert(text.size() - 1, " " + LocalServer::uuid());
      _lock_owner.clear();
      int fd = ::open(lock_owner_file().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd >= 0) {
        if (::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size())) _lock_owner = text;
        ::close(fd);
      }
      if (_lock_owner.empty()) log::warn("Could not name the holder of the sandbox lock " + _lock_dir);
      return true;
    }
    uint64_t dev = 0, ino = 0;
    if (lock_is_stale(dev, ino)) {
      take_over_lock(dev, ino);
      continue;
    }
    sleep_ms(LOCK_SLEEP_MS);
  }
  return false;
}

bool LocalBackend::lock_is_stale(uint64_t& dev, uint64_t& ino) const {
  struct stat st {};
  if (::lstat(_lock_dir.c_str(), &st) != 0) return false;  // gone already: try again
  dev = static_cast<uint64_t>(st.st_dev);
  ino = static_cast<uint64_t>(st.st_ino);
  LockOwner owner;
  std::string text;
  if (S_ISDIR(st.st_mode) && read_text_file(lock_owner_file(), text) && parse_owner(text, owner))
    return !owner_alive(owner);
  const double mtime = static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec * 1e-9;
  return mtime < unix_now() - LOCK_STALE_SECONDS;
}

void LocalBackend::take_over_lock(uint64_t dev, uint64_t ino) {
  // Moved out of the way first, then checked to be what was judged: another instance may
  // have taken over the same lock and made a fresh one in between.
  static int counter = 0;
  const std::string aside = _lock_dir + ".stale-" + std::to_string(static_cast<long>(::getpid())) + "-" +
                            std::to_string(++counter);
  if (std::rename(_lock_dir.c_str(), aside.c_str()) != 0) return;
  struct stat st {};
  if (::lstat(aside.c_str(), &st) == 0 &&
      (static_cast<uint64_t>(st.st_dev) != dev || static_cast<uint64_t>(st.st_ino) != ino)) {
    if (std::rename(aside.c_str(), _lock_dir.c_str()) != 0)
      log::error("A fresh sandbox lock was moved aside by mistake and could not be put back: " + aside);
    return;
  }
  std::error_code ec;
  std::filesystem::remove_all(aside, ec);
  log::warn("Took over the sandbox lock left behind at " + _lock_dir);
}

void LocalBackend::release_lock() {
  if (!_lock_held) return;
  _lock_held = false;
  if (_in_web_lock) return;  // the page's Web Lock is given back by its holder
  // Only a lock that still holds the record written into it is ours to remove.
  if (!_lock_owner.empty()) {
    std::string text;
    if (!read_text_file(lock_owner_file(), text) || text != _lock_owner) {
      log::warn("The sandbox lock was taken over while held; it is left to its new holder");
      _lock_owner.clear();
      return;
    }
    ::unlink(lock_owner_file().c_str());
    _lock_owner.clear();
  }
  ::rmdir(_lock_dir.c_str());
}

// ---------------------------------------------------------------- calls

void LocalBackend::fix_ints(Json& value) {
  if (value.is_object() || value.is_array()) {
    for (Json& child : value) fix_ints(child);
  } else if (value.is_number_float()) {
    const double d = value.get<double>();
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e9) value = static_cast<int64_t>(d);
  }
}

void LocalBackend::notify(const std::string& event, const Json& payload) {
  if (broadcast) broadcast(event, payload);
}

Task<Json> LocalBackend::under_web_lock(std::function<Json()> step) {
  if (!WebPlatform::is_web() || !_opts.scheduler) co_return step();
  // The step runs inside the page's grant, so the lock is never held across frames (a hidden
  // tab gets none) and the file is read afresh under it.
  auto answer = std::make_shared<Json>(fail("network"));
  // Named, not temporaries: g++ 12 destroys a temporary function object in a co_await twice.
  std::function<void()> inside = [this, answer, step] {
    _in_web_lock = true;
    *answer = step();
    _in_web_lock = false;
  };
  const std::string name = web_lock_name();
  LockAnswer got = co_await WebPlatform::run_locked(*_opts.scheduler, name, WEB_LOCK_WAIT_SECONDS, std::move(inside));
  // A browser without Web Locks keeps the lock directory.
  if (got == LockAnswer::Unsupported) co_return step();
  if (got == LockAnswer::TimedOut) log::warn("The sandbox stayed locked by another tab");
  co_return std::move(*answer);
}

Task<Json> LocalBackend::call_fn(std::string fn, Json args) {
  if (latency_ms > 0 && _opts.scheduler) co_await _opts.scheduler->wait(latency_ms / 1000.0);
  std::function<Json()> step = [this, fn, args] { return call_now(fn, args); };
  Json answer = co_await under_web_lock(std::move(step));
  co_return answer;
}

Json LocalBackend::call_now(const std::string& fn, const Json& args) {
  const std::string user = signed_in_user ? signed_in_user() : std::string();
  if (user.empty()) return fail("not_signed_in");
  if (!acquire_lock()) return fail("network");
  Json call_args = args.is_object() ? args : Json::object();
  fix_ints(call_args);
  Json answer;
  bool saved = false;
  {
    LockRelease guard{*this};
    if (!load_db()) return fail("network");
    answer = _server->handle(user, fn, call_args);
    // A call that changed nothing leaves the file as read (or written) a moment ago.
    const LocalServer::Changes& changed = _server->changes();
    saved = (!changed.any() && _stamp.valid) || write_db(&changed);
  }
  if (!saved) {
    log::error("Could not write the sandbox " + _db_path + "; the call was not kept");
    roll_back();
    return fail("network");
  }

  // Hand back plain JSON data, exactly as a hosted answer would arrive.
  Json plain;
  if (!parse_json(to_text(answer), plain)) plain = fail("server");
  fix_ints(plain);

  if (is_ok(plain)) {
    if (fn == "game_action") {
      notify("patch", Json{{"by", user},
                           {"action", to_str(jget(call_args, "p_action"))},
                           {"version", jget(plain, "version")},
                           {"patch", jget(plain, "patch")}});
    } else if (fn == "join_world" || fn == "save_character" || fn == "leave_world" || fn == "unlink_partner") {
      notify("resync", Json{{"by", user}, {"action", fn}});
    }
  }
  return plain;
}

// ---------------------------------------------------------------- sign-in

Json LocalBackend::local_session() {
  std::string id;
  std::string text;
  if (read_text_file(_user_file, text)) id = ascii_trim(text);
  if (id.empty()) id = _session_id_fallback;
  if (id.empty()) {
    id = LocalServer::uuid();
    std::error_code ec;
    std::filesystem::create_directories(_data_dir, ec);
    if (!write_text_file_atomic(_user_file, id)) {
      // Still one identity for the rest of this run.
      log::warn("Could not store the sandbox user id in " + _user_file);
      _session_id_fallback = id;
    }
  }
  return Json{{"ok", true},
              {"access_token", "local"},
              {"refresh_token", "local"},
              {"expires_at", unix_now() + 86400.0 * 365.0},
              {"user_id", id}};
}

Task<Json> LocalBackend::sign_in_id_token(std::string, std::string, std::string) { co_return local_session(); }
Task<Json> LocalBackend::sign_in_email(std::string, std::string) { co_return local_session(); }
Task<Json> LocalBackend::sign_up_email(std::string, std::string) { co_return local_session(); }
Task<Json> LocalBackend::sign_in_password(std::string, std::string) { co_return local_session(); }
Task<Json> LocalBackend::refresh(std::string) { co_return local_session(); }

// ---------------------------------------------------------------- account

Json LocalBackend::delete_account_now() {
  const std::string user = signed_in_user ? signed_in_user() : std::string();
  if (user.empty()) return fail("not_signed_in");
  if (!acquire_lock()) return fail("network");
  bool saved = false;
  Json answer;
  {
    LockRelease guard{*this};
    if (!load_db()) return fail("network");
    answer = _server->run_call("delete_account", [&] {
      if (Json* world = _server->stored_world_of(user)) remove_member(*_server, *world, user, "account_deleted");
      Json& users = _server->users();
      if (users.is_object()) users.erase(user);
      return Json{{"ok", true}};
    });
    if (!is_ok(answer)) return answer;
    saved = write_db(&_server->changes());
  }
  if (!saved) {
    log::error("Could not write the sandbox " + _db_path + "; the account was not deleted");
    roll_back();
    return fail("network");
  }
  std::remove(_user_file.c_str());
  _session_id_fallback.clear();
  return Json{{"ok", true}};
}

Task<Json> LocalBackend::delete_account() {
  std::function<Json()> step = [this] { return delete_account_now(); };
  Json answer = co_await under_web_lock(std::move(step));
  co_return answer;
}

Json LocalBackend::recover_account_now(const std::string& world_name, const std::string& birth_date) {
  load_db();
  const std::string wanted = ascii_lower(ascii_trim(world_name));
  const Json& users = _server->table("users");
  for (const auto& [id, world] : _server->table("worlds").items()) {
    if (ascii_lower(ascii_trim(jstr(world, "name"))) != wanted) continue;
    for (const Json& m : jarr(world, "members")) {
      const Json& profile = jobj(jobj(users, jstr(m, "user_id")), "profile");
      const Json& stored = jget(profile, "birth_date");
      if (stored.is_string() && stored.get<std::string>() == birth_date) return Json{{"ok", true}};
    }
  }
  return fail("no_match");
}

Task<Json> LocalBackend::recover_account(std::string, std::string world_name, std::string birth_date,
                                         std::string) {
  co_return recover_account_now(world_name, birth_date);
}

bool LocalBackend::reset_sandbox() {
  if (!acquire_lock()) return false;
  LockRelease guard{*this};
  Json before = std::move(_db);
  replace_db(Json::object());
  const bool saved = save_db();
  if (!saved) {
    log::error("Could not write the sandbox " + _db_path + "; it was not reset");
    replace_db(std::move(before));
    return false;
  }
  return true;
}

}  // namespace tw
