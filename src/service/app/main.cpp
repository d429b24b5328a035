// tansywick-service: the hosted backend for online play.
//   tansywick-service [--config FILE]                         serve
//   tansywick-service --help | --version
//   tansywick-service [--config FILE] admin create-account EMAIL [--tester]
//                                                              (reads the password from stdin)
//   tansywick-service [--config FILE] admin tester EMAIL on|off
//   tansywick-service [--config FILE] admin backup FILE
//   tansywick-service [--config FILE] admin restore FILE      (with the service stopped)
// Exit codes: 0 done or stopped, 1 could not start or the command failed, 2 bad arguments or
// settings.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/config.hpp"
#include "core/game_data.hpp"
#include "core/log.hpp"
#include "core/paths.hpp"
#include "service/crypto.hpp"
#include "service/http_server.hpp"
#include "service/service.hpp"
#include "service/sqlite_store.hpp"

// The process environment as "NAME=value" strings, ended by a null pointer. main walks it to find
// variables that carry the service's prefix but match no setting.
extern char** environ;

using namespace tw;
using namespace tw::service;

namespace {

constexpr int kExitFailed = 1;
// Covers a bad command line and settings that ServiceConfig::load refuses. Failures after that
// point use kExitFailed.
constexpr int kExitUsage = 2;

const char* const kUsage =
    "usage: tansywick-service [--config FILE]                  serve\n"
    "       tansywick-service --help | --version\n"
    "       tansywick-service [--config FILE] admin create-account EMAIL [--tester]  (password on stdin)\n"
    "       tansywick-service [--config FILE] admin tester EMAIL on|off\n"
    "       tansywick-service [--config FILE] admin backup FILE\n"
    "       tansywick-service [--config FILE] admin restore FILE   (with the service stopped)\n";

// Makes each missing folder along the path, as mkdir -p does. For "/var/lib/x" it tries "/var",
// then "/var/lib", then "/var/lib/x", because each slash and the end of the string close one
// prefix. An empty path makes nothing and succeeds.
bool make_dirs(const std::string& path) {
  std::string cur;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      if (!cur.empty()) {
        struct stat st;
        // New folders get mode 0700, since they may hold the store and the token secret. Folders
        // that exist keep the mode they have.
        if (stat(cur.c_str(), &st) != 0 && mkdir(cur.c_str(), 0700) != 0) return false;
      }
    }
    if (i < path.size()) cur += path[i];
  }
  return true;
}

// Works on the text alone: "a.db" gives ".", "/a.db" gives "/", "/x/a.db" gives "/x". The result
// is never empty for such paths, so it can go straight to make_dirs.
std::string parent_of(const std::string& path) {
  size_t s = path.rfind('/');
  return s == std::string::npos ? "." : s == 0 ? "/" : path.substr(0, s);
}

bool is_file(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The packaged data beside an installed program (<prefix>/share/tansywick next to
// <prefix>/bin), else the source tree it was built from.
std::vector<std::string> data_folders() {
  std::vector<std::string> out;
  char exe[4096];
  // readlink does not end its result with a null byte, so one byte of the buffer is held back for
  // the terminator written below.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    exe[n] = '\0';
    // The inner call strips the program name and the outer one strips bin: "/opt/t/bin/svc"
    // becomes "/opt/t", then "/opt/t/share/tansywick".
    out.push_back(parent_of(parent_of(exe)) + "/share/tansywick");
  }
#ifdef TANSY_SOURCE_DIR
  out.push_back(TANSY_SOURCE_DIR);
#endif
  // The order matters: main takes the first folder that holds data/balance.json, so installed data
  // wins over the source tree.
  return out;
}

// The signing secret lives in an owner-only file, made at the first start.
bool load_secret(const std::string& path, std::string& secret, std::string& error) {
  // An existing secret is reused, so tokens signed before a restart still verify. Trailing
  // newlines and spaces are cut first, so the newline written below, or one left by an editor, is
  // not part of the key.
  std::ifstream in(path, std::ios::binary);
  if (in) {
    std::stringstream ss;
    ss << in.rdbuf();
    secret = ss.str();
    while (!secret.empty() && (secret.back() == '\n' || secret.back() == '\r' || secret.back() == ' ')) secret.pop_back();
    if (secret.size() < 32) {
      error = "the token secret in " + path + " is shorter than 32 characters";
      return false;
    }
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && (st.st_mode & 077))
      log::warn("The token secret file " + path + " can be read by others; chmod 600 it");
    return true;
  }
  // The open failed, so tell a missing file from an unreadable one. Only a missing file may lead
  // to a new secret; replacing an existing one would invalidate the tokens signed with it.
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    error = "cannot read the token secret file " + path;
    return false;
  }
  std::string bytes = crypto::random_bytes(32);
  if (bytes.size() != 32) {
    error = "no random source for the token secret";
    return false;
  }
  // 32 random bytes become 64 hex characters, which passes the 32-character minimum when the file
  // is read at the next start.
  secret = crypto::hex(bytes);
  make_dirs(parent_of(path));
  FILE* f = nullptr;
  // fopen asks for mode 0666, and a umask of 077 cuts that to 0600 from the moment the file
  // exists. The old umask is put back straight after.
  mode_t old = umask(077);
  // "x" makes the open fail if the file has appeared since the check above, so two first starts at
  // once cannot overwrite each other's secret.
  f = std::fopen(path.c_str(), "wx");
  umask(old);
  // fclose is checked as well because buffered text may reach the disk only then, and a write
  // error would otherwise pass unseen.
  if (!f || std::fputs((secret + "\n").c_str(), f) < 0 || std::fclose(f) != 0) {
    error = "cannot write the token secret file " + path;
    return false;
  }
  log::info("Made a new token secret in " + path);
  return true;
}

// A lock on the store file held for as long as the service serves, so that a restore (or a
// second service) cannot change the store under its cached worlds. -1 when someone holds it.
int lock_store(const std::string& path) {
  // There is no O_CREAT here, so the store file must exist before it can be locked. A file that
  // cannot be opened gives -1 too.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  // LOCK_NB makes this return at once instead of waiting for the holder. The kernel drops the lock
  // when the process ends, even after a crash, so no stale lock is left behind.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;  // never closed: closing another descriptor of the file would drop SQLite's locks
}

// The parsed command line; nothing here touches the disk.
struct Command {
  // Empty when no --config was given; ServiceConfig::load then reads no file and uses only the
  // environment.
  std::string config_path;
  std::string verb;  // "serve", "help", "version", "create-account", "tester", "backup", "restore"
  std::string subject;  // e-mail or file
  bool tester = false;
  bool on = false;
};

// Options are handled in the first pass and the remaining words gathered in rest, so --config may
// stand before, between or after the admin words. The second part matches rest by word count and
// position.
bool parse_args(const std::vector<std::string>& args, Command& cmd, std::string& error) {
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--config") {
      if (i + 1 >= args.size()) {
        error = "--config needs a file";
        return false;
      }
      // Takes the next word whatever it looks like, and the increment keeps the loop from reading
      // it again as an option.
      cmd.config_path = args[++i];
    } else if (a.rfind("--config=", 0) == 0) {
      cmd.config_path = a.substr(9);
    } else if (a == "--help" || a == "-h") {
      cmd.verb = "help";
      // Returns at once, so words after --help or --version are not checked.
      return true;
    } else if (a == "--version") {
      cmd.verb = "version";
      // --tester is accepted only after a plain word. It stays in rest, where the create-account
      // check wants it in fourth place, after the e-mail.
      return true;
    } else if (a == "--tester" && !rest.empty()) {
      rest.push_back(a);
    } else if (!a.empty() && a[0] == '-') {
      error = "unknown option " + a;
      return false;
    } else {
      rest.push_back(a);
    }
  }
  if (rest.empty()) {
    cmd.verb = "serve";
    return true;
  }
  if (rest[0] != "admin" || rest.size() < 2) {
    error = "unknown command " + rest[0];
    return false;
  }
  const std::string& sub = rest[1];
  if (sub == "create-account" && (rest.size() == 3 || (rest.size() == 4 && rest[3] == "--tester"))) {
    cmd.verb = sub;
    cmd.subject = rest[2];
    cmd.tester = rest.size() == 4;
    return true;
  }
  if (sub == "tester" && rest.size() == 4 && (rest[3] == "on" || rest[3] == "off")) {
    cmd.verb = sub;
    cmd.subject = rest[2];
    cmd.on = rest[3] == "on";
    return true;
  }
  if ((sub == "backup" || sub == "restore") && rest.size() == 3) {
    cmd.verb = sub;
    cmd.subject = rest[2];
    return true;
  }
  error = "bad admin command";
  for (size_t i = 1; i < rest.size(); ++i) error += " " + rest[i];
  return false;
}

// Loads the game data, keeping its messages back unless it is complete; false with the reason.
bool load_data(const std::string& root, GameData& data, std::string& error) {
  std::vector<std::pair<log::Level, std::string>> held;
  log::Sink old = log::set_sink([&held](log::Level lv, const std::string& m) { held.emplace_back(lv, m); });
  data.load_all(root);
  // Put the old sink back before any return: the temporary one refers to held, which dies with
  // this function. The replay below also needs it, or the messages would land in held again.
  log::set_sink(old);
  if (!data.missing_files.empty()) {
    error = "no game data: resource_root " + root + " has no " + data.missing_files.front();
    return false;
  }
  if (!data.damaged_files.empty()) {
    error = "damaged game data: " + root + "/" + data.damaged_files.front() + " is not a JSON object";
    return false;
  }
  for (auto& [lv, m] : held) {
    if (lv == log::Level::Info) log::info(m);
    else if (lv == log::Level::Warning) log::warn(m);
    else log::error(m);
  }
  return true;
}

// Returns the exit code it was given, so main can report and leave in one statement.
int fail(const std::string& message, int code = kExitFailed) {
  std::cerr << "tansywick-service: " << message << "\n";
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  Command cmd;
  std::string error;
  if (!parse_args(std::vector<std::string>(argv + 1, argv + argc), cmd, error)) {
    std::cerr << "tansywick-service: " << error << "\n" << kUsage;
    return kExitUsage;
  }
  // Help and version are answered before the settings load, so they work even when the settings
  // are broken.
  if (cmd.verb == "help") {
    std::cout << kUsage;
    return 0;
  }
  if (cmd.verb == "version") {
    std::cout << "tansywick-service " << TANSY_VERSION << "\nstore schema " << SqliteStore::kSchemaVersion
              << "\nprotocol " << Config::PROTOCOL << "\n";
    return 0;
  }

  ServiceConfig cfg;
  if (!cfg.load(cmd.config_path, [](const char* n) { return std::getenv(n); }, error))
    return fail(error, kExitUsage);
  std::vector<std::string> env_names;
  for (char** e = environ; e && *e; ++e) {
    std::string kv = *e;
    env_names.push_back(kv.substr(0, kv.find('=')));
  }
  // An unknown variable only draws a warning, while an unknown key in the settings file stops the
  // start.
  for (const auto& n : ServiceConfig::unknown_env(env_names)) log::warn("Unknown setting in the environment: " + n);

  // Backup runs without taking the store lock, so a running service does not block it.
  if (cmd.verb == "backup") {
    if (!SqliteStore::backup(cfg.store_path, cmd.subject, error)) return fail(error);
    std::cout << "backed up " << cfg.store_path << " to " << cmd.subject << "\n";
    return 0;
  }
  if (cmd.verb == "restore") {
    // Where no store file exists yet, as on a new machine, there is nothing to lock and the
    // restore goes ahead. Otherwise the descriptor stays open, so the lock holds until this
    // process ends.
    if (is_file(cfg.store_path) && lock_store(cfg.store_path) < 0)
      return fail("the store " + cfg.store_path + " is in use; stop the service before restoring");
    if (!make_dirs(parent_of(cfg.store_path))) return fail("cannot make the folder of " + cfg.store_path);
    if (!SqliteStore::restore(cmd.subject, cfg.store_path, error)) return fail(error);
    std::cout << "restored " << cfg.store_path << " from " << cmd.subject << "\n";
    return 0;
  }

  GameData data;
  // Only serving needs game data and TLS files. The admin commands skip both and hand Service an
  // empty GameData.
  const bool serving = cmd.verb == "serve";
  if (serving) {
    // The search runs only when resource_root is unset; a configured folder is used as given, and
    // load_data reports what it lacks.
    if (cfg.resource_root.empty()) {
      for (const auto& folder : data_folders()) {
        if (is_file(folder + "/data/balance.json")) {
          cfg.resource_root = folder;
          break;
        }
      }
      if (cfg.resource_root.empty()) {
        std::string searched;
        for (const auto& folder : data_folders()) searched += (searched.empty() ? "" : ", ") + folder;
        return fail("no game data found (searched " + searched + "); set resource_root");
      }
    }
    set_resource_root(cfg.resource_root);
    if (!load_data(cfg.resource_root, data, error)) return fail(error);
    // Opens both files early, so a wrong path stops the start before any folder, store or secret
    // is made. An empty name means the file is not configured.
    for (const std::string* f : {&cfg.tls_cert_file, &cfg.tls_key_file}) {
      if (f->empty()) continue;
      std::ifstream in(*f);
      if (!in) return fail("cannot read the TLS file " + *f);
    }
  }

  // store_path may be set to somewhere outside data_dir, so both folders are made.
  if (!make_dirs(cfg.data_dir) || !make_dirs(parent_of(cfg.store_path)))
    return fail("cannot make the data folder " + cfg.data_dir);
  SqliteStore store(cfg.store_path);
  if (!store.ok()) return fail(store.error());
  // Taken after the store is opened, because lock_store needs an existing file. Account commands
  // skip it and can therefore run beside a serving process.
  if (serving && lock_store(cfg.store_path) < 0)
    return fail("the store " + cfg.store_path + " is in use by another tansywick-service");
  std::string secret;
  if (!load_secret(cfg.secret_file, secret, error)) return fail(error);
  Service svc(data, cfg, store, secret);
  svc.set_fetch([](const std::string& m, const std::string& u, const std::string& b) {
    return HttpServer::fetch(m, u, b, 8.0);
  });

  if (cmd.verb == "create-account" || cmd.verb == "tester") {
    std::string result;
    if (cmd.verb == "create-account") {
      std::string password;
      // Reading from stdin keeps the password out of the process list and the shell history.
      // getline drops the newline, and an empty input gives an empty password.
      std::getline(std::cin, password);
      result = svc.admin_create_account(cmd.subject, password, cmd.tester);
    } else {
      result = svc.admin_set_tester(cmd.subject, cmd.on);
    }
    // An empty result means success; any other text is the reason for the failure.
    if (!result.empty()) return fail(result);
    std::cout << "done\n";
    return 0;
  }

  HttpServer server(svc);
  // Start comes before the port is printed, as the port setting may be 0, which lets the system
  // choose one. server.port() is printed for that reason, not the setting.
  if (!server.start(error)) return fail(error);
  svc.set_async_fetch([&server](const std::string& url, std::function<void(int, std::string)> done) {
    server.fetch_async(url, 2.0, std::move(done));
  });
  svc.refresh_google_keys();
  // Tests and scripts read the port from this line.
  std::cout << "listening on " << cfg.listen_address << ":" << server.port() << std::endl;
  log::info(std::string("Started tansywick-service ") + TANSY_VERSION + " on " + cfg.listen_address + ":" +
            std::to_string(server.port()) + (cfg.tls_cert_file.empty() ? " (HTTP)" : " (HTTPS)") + ", store " +
            cfg.store_path + " (schema " + std::to_string(store.schema_version()) + "), game data " +
            cfg.resource_root);
  // Blocks while the service serves; reaching the next line means it was stopped.
  server.run(true);
  log::info("Stopped");
  return 0;
}
