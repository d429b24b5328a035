// The service program as an operator runs it: arguments, start-up checks, the log, clients
// behind a proxy, the provider's keys off the request path, backup and restore.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "networking/scripted_server.hpp"
#include "process_fixture.hpp"
#include "stand_in_provider.hpp"

namespace tw::service::test {
namespace {

namespace fs = std::filesystem;

// Gives bare file names in no set order, hidden ones included. run_program removes its own
// redirect files from the folder before it returns, so after a run an empty answer means that the
// program left nothing there.
std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> out;
  for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  return out;
}

const std::string kApiKey = "apikey: tansywick-public-key";

// Takes the headers by value so that the key can be added without changing the caller's list. A
// Content-Type, a Content-Length and Connection: close come from raw_http.
RawAnswer post_json(int port, const std::string& path, const Json& body, std::vector<std::string> headers = {}) {
  headers.push_back(kApiKey);
  return raw_http(port, "POST", path, body.dump(), headers);
}

TEST(ServiceProgram, AnswersItsArgumentsBeforeTouchingTheDisk) {
  testing::TempDir cwd_dir;
  const std::string cwd = cwd_dir.path.string();
  // out and err are pieces to look for, not whole outputs. An empty string is found at position 0
  // of any text, so "" leaves that stream unchecked. The version rows take their numbers from the
  // program's own constants and so follow a schema or protocol change.
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string out, err;
  } cases[] = {
      {{"--help"}, 0, "admin backup FILE", ""},
      {{"--version"}, 0, "store schema " + std::to_string(SqliteStore::kSchemaVersion), ""},
      {{"--version"}, 0, "protocol " + std::to_string(Config::PROTOCOL), ""},
      {{"--verbose"}, 2, "", "unknown option --verbose"},
      {{"admin", "frobnicate", "x"}, 2, "", "bad admin command"},
      {{"admin", "backup"}, 2, "", "bad admin command"},
      {{"serve-now"}, 2, "", "unknown command serve-now"},
  };
  for (auto& c : cases) {
    ProgramRun r = run_program(c.args, cwd);
    // A label of at most two arguments for the failure messages: the backup row without a file
    // shows as "admin backup".
    std::string what = c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : "");
    EXPECT_EQ(r.exit_code, c.exit_code) << what << "\n" << r.err;
    EXPECT_NE(r.out.find(c.out), std::string::npos) << what << ": " << r.out;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << what << ": " << r.err;
    // No data folder, store or token secret was made for any of them.
    EXPECT_TRUE(entries(cwd).empty()) << what << " left " << entries(cwd).front();
  }
}

// Tries a root with nothing in it and one that lacks a single file. In both cases the program has
// to end by itself with code 1, name the root and the file on stderr, and leave the data folder
// unmade.
TEST(ServiceProgram, RefusesToServeWithoutItsGameData) {
  testing::TempDir cwd_dir;
  const std::string cwd = cwd_dir.path.string();
  std::string partial = cwd + "/partial";
  fs::create_directories(partial);
  // Works on a copy so that the removal below never touches the source tree. Without the recursive
  // option the subfolders would be left out, and items/ would be missing as a whole instead of by
  // one file.
  fs::copy(std::string(TANSY_SOURCE_DIR) + "/data", partial + "/data", fs::copy_options::recursive);
  fs::remove(partial + "/data/items/items.json");
  testing::TempDir empty_dir;
  const std::string empty = empty_dir.path.string();
  struct Case {
    std::string root, names;
  } cases[] = {{empty, "data/balance.json"}, {partial, "data/items/items.json"}};
  for (auto& c : cases) {
    // These entries are applied after the defaults of set_service_env, so this RESOURCE_ROOT
    // replaces the source folder that would let the program start.
    ProgramRun r = run_program({}, cwd, {{"RESOURCE_ROOT", c.root}, {"DATA_DIR", cwd + "/data"}});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_NE(r.err.find("resource_root " + c.root), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.names), std::string::npos) << r.err;
    // ServiceProcess::start waits for this same word on stdout, so its absence shows that the
    // program gave up before it offered a port.
    EXPECT_EQ(r.out.find("listening"), std::string::npos);
    EXPECT_FALSE(fs::exists(cwd + "/data")) << "no store is made for a service that cannot serve";
  }
}

TEST(ServiceProgram, ChecksAndWarnsAboutItsSettingsAtTheStart) {
  testing::TempDir cwd_dir;
  const std::string cwd = cwd_dir.path.string();
  // Refused, naming what is wrong.
  ProgramRun tls = run_program({}, cwd, {{"TLS_CERT_FILE", cwd + "/missing-cert.pem"}, {"TLS_KEY_FILE", cwd + "/k.pem"}});
  // The two refusals have different codes: 1 for a file that cannot be used, 2 for a setting whose
  // value is malformed.
  EXPECT_EQ(tls.exit_code, 1);
  EXPECT_NE(tls.err.find(cwd + "/missing-cert.pem"), std::string::npos) << tls.err;
  // The first entry is a valid address and the second is a host name, so one bad entry is enough
  // to refuse the whole list.
  ProgramRun proxy = run_program({}, cwd, {{"TRUSTED_PROXIES", "10.0.0.1, the-proxy"}});
  EXPECT_EQ(proxy.exit_code, 2);
  EXPECT_NE(proxy.err.find("trusted_proxies"), std::string::npos) << proxy.err;

  // Served, with a warning where one is due.
  struct Case {
    // Keys get the service's prefix on their way into the environment: PORTT becomes
    // TANSYWICK_SERVICE_PORTT. The real PORT keeps its default of 0, so that case still serves on
    // a free port.
    std::map<std::string, std::string> settings;
    std::string warning;  // "" for none
  } cases[] = {{{{"LISTEN_ADDRESS", "localhost"}}, ""},
               {{{"LISTEN_ADDRESS", "0.0.0.0"}}, "Plain HTTP on 0.0.0.0"},
               {{{"PORTT", "8080"}}, "Unknown setting in the environment: TANSYWICK_SERVICE_PORTT"}};
  for (auto& c : cases) {
    ServiceProcess svc;
    svc.log_path = cwd + "/log.txt";
    // The log is opened for appending, so without this a case would also read the lines of the
    // cases before it. Removing a file that is not there, as on the first pass, is no error.
    fs::remove(svc.log_path);
    ASSERT_TRUE(svc.start(c.settings)) << read_file(svc.log_path);
    EXPECT_EQ(raw_http(svc.port, "GET", "/health").status, 200);
    // A 0 means that the program caught SIGTERM and ended by itself, as death by the signal would
    // give -1. stop() also waits for the end, so the log read next is complete.
    EXPECT_EQ(svc.stop(), 0);
    std::string log = read_file(svc.log_path);
    if (!c.warning.empty()) EXPECT_NE(log.find(c.warning), std::string::npos) << log;
    else EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
  }
}

// The lines an operator reads, with no secret or address in full among them, and no header
// naming the libraries the service is made of.
TEST(ServiceProgram, LogsWhatHappensWithoutSecrets) {
  testing::TempDir logdir_dir;
  const std::string logdir = logdir_dir.path.string();
  ServiceProcess svc;
  svc.log_path = logdir + "/log.txt";
  ASSERT_TRUE(svc.start({}));
  // Distinctive enough that finding it in the log can only mean that the password was written
  // there.
  const std::string password = "a-secret-password-77";
  RawAnswer up = post_json(svc.port, "/auth/v1/signup", Json{{"email", "olive@example.com"}, {"password", password}});
  ASSERT_EQ(up.status, 200) << up.body;
  std::string token = jstr(up.json(), "access_token"), refresh = jstr(up.json(), "refresh_token");
  // The refused attempt is made on purpose: it produces the "Sign-in failed" line looked for
  // below, and its wrong password is one of the strings the log must not hold.
  EXPECT_EQ(post_json(svc.port, "/auth/v1/token?grant_type=password",
                      Json{{"email", "olive@example.com"}, {"password", "wrong-password"}})
                .status,
            400);
  RawAnswer in = post_json(svc.port, "/auth/v1/token?grant_type=password",
                           Json{{"email", "olive@example.com"}, {"password", password}});
  EXPECT_EQ(in.status, 200);
  std::vector<std::string> auth = {"Authorization: Bearer " + token};
  post_json(svc.port, "/rest/v1/rpc/save_character", Json{{"p_name", "Olive"}, {"p_appearance", Json::object()}}, auth);
  RawAnswer w = post_json(svc.port, "/rest/v1/rpc/create_world", Json{{"p_name", "Elm Row"}}, auth);
  std::string world = jstr(jobj(jobj(w.json(), "state"), "world"), "id");
  ASSERT_FALSE(world.empty()) << w.body;
  // A realtime socket opened and closed; its upgrade answer is read raw.
  RawAnswer upgrade = raw_http(svc.port, "GET", "/realtime/v1/websocket?apikey=tansywick-public-key&vsn=1.0.0", "",
                               {"Upgrade: websocket", "Connection: Upgrade", "Sec-WebSocket-Version: 13",
                                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ=="},
                               0.5);
  // An upgraded connection does not end after its answer, so raw_http reads for its half second
  // and then closes the socket. That close is what produces the "socket 1 closed" line.
  EXPECT_EQ(upgrade.status, 101) << upgrade.head;
  RawAnswer health = raw_http(svc.port, "GET", "/health");
  // Stopping comes before the log is read, because "Stopped" is one of the expected lines.
  EXPECT_EQ(svc.stop(), 0);

  for (const RawAnswer* a : {&upgrade, &health, &up}) {
    std::string head = a->head;
    // Lower case lets one search catch any spelling. The cast to unsigned char is needed because
    // tolower is undefined for negative values other than EOF.
    for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(head.find("beast"), std::string::npos) << a->head;
    EXPECT_EQ(head.find("boost"), std::string::npos) << a->head;
  }
  std::string log = read_file(svc.log_path);
  const std::string user = jstr(jobj(up.json(), "user"), "id");
  // Each line is looked for by itself, so their order in the log is not checked.
  for (const std::string& line :
       {std::string("Started tansywick-service"), "Signed up: user " + user, std::string("Sign-in failed for o***@example.com"),
        "Signed in: user " + user, "World " + world + " created by user " + user, std::string("Realtime: socket 1 opened"),
        std::string("Realtime: socket 1 closed"), std::string("Stopped")})
    EXPECT_NE(log.find(line), std::string::npos) << "missing \"" << line << "\" in\n" << log;
  // The search is for "olive@" and not for the whole address, since the masked form
  // o***@example.com is expected in the log and shares the domain.
  for (const std::string& secret : {password, std::string("wrong-password"), token, refresh, std::string("olive@")})
    EXPECT_EQ(log.find(secret), std::string::npos) << "the log holds " << secret;
}

// Behind a proxy every request comes from its address. Only a trusted proxy's
// X-Forwarded-For names the client, so two players keep their own sign-in limits.
TEST(ServiceProgram, ClientsBehindATrustedProxyKeepTheirOwnSignInLimits) {
  // The same steps run with and without the proxy setting. Without it the forwarded header counts
  // for nothing and everyone shares the one address 127.0.0.1.
  for (bool trusted : {true, false}) {
    testing::TempDir logdir_dir;
  const std::string logdir = logdir_dir.path.string();
    ServiceProcess svc;
    svc.log_path = logdir + "/log.txt";
    std::map<std::string, std::string> settings;
    if (trusted) settings["TRUSTED_PROXIES"] = "127.0.0.1";
    ASSERT_TRUE(svc.start(settings));
    auto from = [](const std::string& client) { return std::vector<std::string>{"X-Forwarded-For: " + client}; };
    // Both accounts are made before the guessing starts, so that a later 429 or 200 tells of the
    // limit and not of a missing account.
    for (const char* email : {"pia@example.com", "quin@example.com"})
      ASSERT_EQ(post_json(svc.port, "/auth/v1/signup", Json{{"email", email}, {"password", "password1"}}).status, 200);
    // A guesser behind the proxy spends the per-address allowance on addresses of all kinds.
    for (int i = 0; i < 51; ++i)
      post_json(svc.port, "/auth/v1/token?grant_type=password",
                Json{{"email", "guess" + std::to_string(i) + "@example.com"}, {"password", "nope"}},
                from("198.51.100.7, 127.0.0.1"));
    auto sign_in = [&](const std::string& email, const std::string& client) {
      return post_json(svc.port, "/auth/v1/token?grant_type=password", Json{{"email", email}, {"password", "password1"}},
                       from(client))
          .status;
    };
    EXPECT_EQ(sign_in("pia@example.com", "198.51.100.7"), 429) << "trusted " << trusted;
    // The other player is only held back when the forwarded address is ignored.
    EXPECT_EQ(sign_in("quin@example.com", "203.0.113.9"), trusted ? 200 : 429) << "trusted " << trusted;
    svc.stop();
    std::string log = read_file(svc.log_path);
    // The log must name the address that was really counted, which shows which of the two the
    // service took for the client.
    std::string limited = trusted ? "198.51.100.7" : "127.0.0.1";
    EXPECT_NE(log.find("Rate limit: sign-in attempts per address (50 in 900 s) reached for " + limited),
              std::string::npos)
        << log;
  }
}

// Tokens naming a key the service has not seen make it ask the provider again, but never
// while a request waits: a provider that does not answer holds nothing up.
TEST(ServiceProgram, AProviderThatDoesNotAnswerHoldsNoRequestUp) {
  // Stands in for the provider's key address. Its handler marks every reply as hanging, so the
  // service never gets a key set during this test. Being declared before svc, it is still there
  // when the service is torn down.
  tw::test::ScriptedServer keys;
  keys.handler = [](const tw::test::RecordedRequest&) {
    tw::test::ScriptedReply r;
    r.hang = true;
    return r;
  };
  testing::TempDir logdir_dir;
  const std::string logdir = logdir_dir.path.string();
  ServiceProcess svc;
  svc.log_path = logdir + "/log.txt";
  ASSERT_TRUE(svc.start({{"GOOGLE_CLIENT_ID", "client-123.apps"}, {"GOOGLE_KEYS_URL", keys.base_url() + "/keys"}}));
  Provider provider;
  // The issuer, the audience and a lifetime of ten minutes (now + 600) all fit the settings, which
  // leaves the unknown key as the reason for the 400 answers below.
  provider.kid = "not-yet-published";
  double now = Service::wall_now();
  Json claims = {{"iss", "https://accounts.google.com"}, {"aud", "client-123.apps"}, {"sub", "g-1"},
                 {"exp", now + 600}, {"iat", now}};
  for (int i = 0; i < 3; ++i) {
    keys.poll();
    RawAnswer r = post_json(svc.port, "/auth/v1/token?grant_type=id_token",
                            Json{{"provider", "google"}, {"id_token", provider.sign(claims)}});
    EXPECT_EQ(r.status, 400) << "answered from the cache: " << r.body;
  }
  // Well inside the two seconds the service gives the provider.
  RawAnswer health = raw_http(svc.port, "GET", "/health", "", {}, 1.0);
  // raw_http was given one second here, so a service blocked on the provider would show as status
  // 0.
  EXPECT_EQ(health.status, 200) << "/health waited for the provider";
  // About 100 ms of further polling, so that a second key request still on its way would arrive
  // and be counted below.
  for (int i = 0; i < 20; ++i) {
    keys.poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(keys.count("/keys"), 1) << "asked once: at the start, and not again within the minute";
  svc.stop();
  EXPECT_NE(read_file(svc.log_path).find("fetching the provider's keys from " + keys.base_url()), std::string::npos);
}

// Follows one character's name: "Before" goes into the backup, "After" only into the live store.
// Once the backup is restored the service must say "Before" again, although the later change was
// still in the write-ahead log.
TEST(ServiceProgram, ABackupRestoresOverANewerStoreAndItsLeftoverLog) {
  testing::TempDir data_dir;
  const std::string data = data_dir.path.string();
  testing::TempDir cwd_dir;
  const std::string cwd = cwd_dir.path.string();
  // The admin commands need this entry, because run_program would otherwise point them at cwd/data
  // and not at the store the service uses. The backup file lies outside the data folder.
  std::map<std::string, std::string> settings = {{"DATA_DIR", data}};
  std::string store = data + "/tansywick.db", backup = cwd + "/backup.db";
  // Shared by both lambdas through their reference captures. It is set by the sign-up below and
  // used again, unchanged, against the second service after the restore.
  std::string token;
  auto rename_to = [&](int port, const std::string& name) {
    return post_json(port, "/rest/v1/rpc/save_character", Json{{"p_name", name}, {"p_appearance", Json::object()}},
                     {"Authorization: Bearer " + token})
        .status;
  };
  auto name_served = [&](int port) {
    RawAnswer r = post_json(port, "/rest/v1/rpc/session_start", Json{{"p_client", Json::object()}},
                            {"Authorization: Bearer " + token});
    return jstr(jobj(r.json(), "character"), "name", r.body);
  };
  {
    ServiceProcess svc;
    ASSERT_TRUE(svc.start(settings, data));
    RawAnswer up = post_json(svc.port, "/auth/v1/signup", Json{{"email", "rae@example.com"}, {"password", "password1"}});
    token = jstr(up.json(), "access_token");
    ASSERT_EQ(rename_to(svc.port, "Before"), 200);
    ASSERT_EQ(name_served(svc.port), "Before");
    // The backup is taken while the service serves; a restore is refused meanwhile.
    ProgramRun b = run_program({"admin", "backup", backup}, cwd, settings);
    ASSERT_EQ(b.exit_code, 0) << b.err;
    ProgramRun busy = run_program({"admin", "restore", backup}, cwd, settings);
    EXPECT_EQ(busy.exit_code, 1);
    EXPECT_NE(busy.err.find("stop the service"), std::string::npos) << busy.err;
    EXPECT_EQ(run_program({"admin", "backup", backup}, cwd, settings).exit_code, 1) << "never written over";
    // A further change, and a hard stop that leaves it in the write-ahead log.
    ASSERT_EQ(rename_to(svc.port, "After"), 200);
    // SIGKILL leaves the program no chance to close the store. SQLite normally folds the log into
    // the main file and removes it on the last close, and then there would be no leftover to test
    // with.
    svc.stop(SIGKILL);
  }
  // Fatal on purpose, because without a log that has content the rest would prove nothing. The log
  // belongs to the newer store, so a restore that replaced only the main file would leave it lying
  // beside the older one.
  ASSERT_TRUE(fs::exists(store + "-wal") && fs::file_size(store + "-wal") > 0) << "the test needs a leftover log";
  struct stat st;
  ASSERT_EQ(stat(backup.c_str(), &st), 0);
  // The mask keeps the bits of group and others: mode 0600 gives 0 and passes, 0644 gives 044 and
  // fails.
  EXPECT_EQ(st.st_mode & 077, 0u) << "the backup holds password hashes";
  std::string secret = read_file(data + "/token_secret");

  // What is not a store of this service is refused, and the store is left alone.
  { std::ofstream(cwd + "/junk.db") << "not a database"; }
  // Tried first, while the leftover log is still there, so the real restore below also shows that
  // the refused one did not spoil the folder.
  ProgramRun junk = run_program({"admin", "restore", cwd + "/junk.db"}, cwd, settings);
  EXPECT_EQ(junk.exit_code, 1);
  EXPECT_NE(junk.err.find("nothing was restored"), std::string::npos) << junk.err;

  ProgramRun r = run_program({"admin", "restore", backup}, cwd, settings);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Either outcome will do: the log is gone or it is empty, so nothing of "After" can come back
  // from it.
  EXPECT_TRUE(!fs::exists(store + "-wal") || fs::file_size(store + "-wal") == 0);
  // Tokens issued before the restore depend on this secret, and the sign-in check at the end uses
  // such a token.
  EXPECT_EQ(read_file(data + "/token_secret"), secret);
  ServiceProcess again;
  ASSERT_TRUE(again.start(settings, data));
  // The session of the backup is still good (same secret) and the state is the backup's.
  EXPECT_EQ(name_served(again.port), "Before");
  again.stop();
}

}  // namespace
}  // namespace tw::service::test
