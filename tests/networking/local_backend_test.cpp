/*
 * Runs the sandbox game server, which keeps its whole database in one JSON file, and checks how
 * several hosts behave when they share that file. An Instance wraps one backend, tells it who is
 * signed in and records what it broadcasts; a test calls server functions by name through it, then
 * checks the answer, the broadcasts, the file and the lock directory. Most tests start from a
 * couple whose two profiles already share a world. Instances pass state to each other only through
 * the file, so what one writes shows up in another on that one's next call. Tests that expect
 * logged errors swap the log sink and must put the old one back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/log.hpp"
#include "core/paths.hpp"
#include "core/scheduler.hpp"
#include "networking/local_backend.hpp"
#include "networking/net.hpp"
#include "networking/sandbox_text.hpp"
#include "sandbox_fixture.hpp"
#include "support/temp_dir.hpp"

namespace tw {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// One broadcast as it left the backend; Instance keeps these in sending order, so a test can count
// them or look at the latest.
struct Sent {
  std::string event;
  Json payload;
};

// One game instance: a sandbox host for one profile, signed in with its local identity.
struct Instance {
  // The callbacks installed on the backend capture the address of this Instance, so it must stay
  // where it was built and not be moved.
  std::unique_ptr<LocalBackend> backend;
  // The id the backend sees as signed in. Empty means nobody is; tests also assign it directly to
  // act as a different user.
  std::string user;
  std::vector<Sent> sent;

  // With sign_in false the user stays empty and local_session is not called here, so a test can
  // prepare the directory first or check the signed-out answers.
  Instance(const GameData& data, const std::string& dir, const std::string& profile, bool sign_in = true) {
    LocalBackendOptions o;
    o.data_dir = dir;
    o.profile = profile;
    // Zero latency lets a spawned call_fn finish without any scheduler tick.
    o.latency_ms = 0;
    backend = std::make_unique<LocalBackend>(data, o);
    // Asks for the user at call time rather than storing a copy, so a later change to user takes
    // effect on the next call.
    backend->signed_in_user = [this] { return user; };
    backend->broadcast = [this](const std::string& e, const Json& p) { sent.push_back({e, p}); };
    // local_session finds or creates the profile's id; keeping it in user is what makes the
    // callback above report a signed-in player.
    if (sign_in) user = jstr(backend->local_session(), "user_id");
  }
  Json call(const std::string& fn, Json args = Json::object()) { return backend->call_now(fn, args); }
  // The request id comes from the caller because repeating one is meaningful: the same user
  // sending it again gets the logged answer back.
  Json act(const std::string& action, Json payload, const std::string& rid) {
    return call("game_action", Json{{"p_action", action}, {"p_payload", payload}, {"p_request_id", rid}});
  }
};

Json character(const std::string& name) { return Json{{"p_name", name}, {"p_appearance", Json::object()}}; }

// gtest builds a new fixture object for each test, so no test sees a database, identity file or
// lock left by another.
class LocalBackendTest : public ::testing::Test {
 protected:
  LocalBackendTest() { sandbox_test::load(data); }
  GameData data;
  TempDir dir;
};

TEST(LocalBackendFixInts, WholeRealsBelowABillionBecomeIntegers) {
  // Covers both sides of the limit: 999999999.0 converts while 1000000000.0 stays real, and so
  // does the larger "t" although it is whole. The nested list shows that the conversion goes down
  // into arrays.
  Json v = Json::parse(R"({"a": 12.0, "b": 12.5, "t": 1767225600.0, "n": -3.0, "s": "12.0",
                           "big": 999999999.0, "edge": 1000000000.0, "list": [1.0, [2.0, 2.5]], "k": true})");
  LocalBackend::fix_ints(v);
  // The type has to be checked on its own, since the JSON library treats 12 and 12.0 as equal and
  // the value comparison below would pass either way.
  EXPECT_TRUE(v["a"].is_number_integer());
  EXPECT_EQ(v["a"], 12);
  EXPECT_TRUE(v["b"].is_number_float());
  EXPECT_TRUE(v["t"].is_number_float());
  EXPECT_EQ(v["n"], -3);
  EXPECT_TRUE(v["n"].is_number_integer());
  EXPECT_EQ(v["s"], "12.0");
  EXPECT_TRUE(v["big"].is_number_integer());
  EXPECT_TRUE(v["edge"].is_number_float());
  EXPECT_TRUE(v["list"][0].is_number_integer());
  EXPECT_TRUE(v["list"][1][0].is_number_integer());
  EXPECT_TRUE(v["list"][1][1].is_number_float());
  EXPECT_EQ(v["k"], true);
}

// Awaits nine calls one after another and stores their answers in that order; the test below picks
// answers by index, so a call added or moved here shifts those indexes. The coroutine keeps only
// pointers, so the backend and the vector must outlive it.
Task<void> collect_base_answers(BackendImpl* b, std::vector<Json>* out) {
  out->push_back(co_await b->call_fn("session_start", Json::object()));
  out->push_back(co_await b->sign_in_id_token("google", "tok", "nonce"));
  out->push_back(co_await b->exchange_auth_code("code", "verifier"));
  out->push_back(co_await b->sign_in_email("a@b.c", "password1"));
  out->push_back(co_await b->sign_up_email("a@b.c", "password1"));
  out->push_back(co_await b->sign_in_password("a@b.c", "password1"));
  out->push_back(co_await b->refresh("r"));
  out->push_back(co_await b->delete_account());
  out->push_back(co_await b->recover_account("a@b.c", "w", "2000-01-01", "password1"));
  // Gives no answer to store, which is why ten awaits leave nine entries.
  co_await b->sign_out();
}

TEST_F(LocalBackendTest, BaseAnswersAndWhatTheSandboxOverrides) {
  Scheduler s;
  BackendImpl base;
  std::vector<Json> answers;
  // Nothing here really waits, so the coroutine runs to its end inside spawn and the answers can
  // be checked without a tick.
  s.spawn(collect_base_answers(&base, &answers));
  ASSERT_EQ(answers.size(), 9u);
  for (const Json& a : answers) EXPECT_EQ(a, BackendImpl::not_implemented());
  EXPECT_EQ(base.realtime_url(), "");

  // The sandbox signs every profile in locally but never exchanges a browser code.
  Instance sb(data, dir.path, "A", false);
  // The same vector is filled again; without the clear the second round would start at index 9.
  answers.clear();
  s.spawn(collect_base_answers(sb.backend.get(), &answers));
  ASSERT_EQ(answers.size(), 9u);
  // sb was built without signing in, so its user is empty. session_start here and delete_account
  // at index 7 therefore answer not_signed_in.
  EXPECT_EQ(jstr(answers[0], "error"), "not_signed_in");
  EXPECT_EQ(answers[2], BackendImpl::not_implemented());
  const std::string id = jstr(answers[1], "user_id");
  EXPECT_FALSE(id.empty());
  // Indexes 3 to 6 are the email, sign-up, password and refresh answers. They all carry the
  // profile's local id, the same one the Google token gave at index 1.
  for (int i : {3, 4, 5, 6}) EXPECT_EQ(jstr(answers[i], "user_id"), id) << i;
  EXPECT_EQ(jstr(answers[7], "error"), "not_signed_in");
  EXPECT_EQ(jstr(answers[8], "error"), "no_match");
  EXPECT_EQ(sb.backend->realtime_url(), "");
}

TEST_F(LocalBackendTest, LocalSessionKeepsOneIdentityPerProfileUntilDeleted) {
  Instance a(data, dir.path, "A", false);
  Json s1 = a.backend->local_session();
  Json s2 = a.backend->local_session();
  EXPECT_TRUE(jbool(s1, "ok"));
  EXPECT_EQ(jstr(s1, "access_token"), "local");
  EXPECT_EQ(jstr(s1, "refresh_token"), "local");
  EXPECT_FALSE(s1.contains("email"));
  EXPECT_FALSE(s1.contains("provider"));
  // The check asks only for more than 364 days from now, so it does not depend on the exact second
  // at which the session was made.
  EXPECT_GT(jnum(s1, "expires_at"), static_cast<double>(std::time(nullptr)) + 364 * 86400.0);
  EXPECT_EQ(jstr(s1, "user_id"), jstr(s2, "user_id"));
  // 36 characters is the length of a UUID in text form, with its four hyphens.
  EXPECT_EQ(jstr(s1, "user_id").size(), 36u);

  std::string stored;
  ASSERT_TRUE(read_text_file(dir.file("sandbox_user_world_A.txt"), stored));
  // Only the first 36 characters are compared, so whatever follows the id in the file does not
  // matter.
  EXPECT_EQ(stored.substr(0, 36), jstr(s1, "user_id"));

  // Another profile, or a new run of the same one, finds its own file.
  Instance b(data, dir.path, "B", false);
  EXPECT_NE(jstr(b.backend->local_session(), "user_id"), jstr(s1, "user_id"));
  Instance again(data, dir.path, "A", false);
  EXPECT_EQ(jstr(again.backend->local_session(), "user_id"), jstr(s1, "user_id"));

  // A profile whose id cannot be stored still keeps one id for the run.
  Instance c(data, dir.path, "C", false);
  // The directory sits where the id file would go, so the id cannot be written. It must exist
  // before the first local_session call, which is why c was built without signing in.
  ASSERT_TRUE(fs::create_directory(dir.file("sandbox_user_world_C.txt")));
  log::Sink old = log::set_sink([](log::Level, const std::string&) {});
  const std::string c1 = jstr(c.backend->local_session(), "user_id");
  log::set_sink(old);
  EXPECT_EQ(c1.size(), 36u);
  EXPECT_EQ(jstr(c.backend->local_session(), "user_id"), c1);

  // Deleting works on the signed-in user, and a was built signed out, so the id has to be set
  // first.
  a.user = jstr(s1, "user_id");
  EXPECT_TRUE(jbool(a.backend->delete_account_now(), "ok"));
  EXPECT_FALSE(fs::exists(dir.file("sandbox_user_world_A.txt")));
  // The deletion must also drop the id held in memory, or this call would return the old one
  // although its file is gone.
  EXPECT_NE(jstr(a.backend->local_session(), "user_id"), jstr(s1, "user_id"));
}

TEST_F(LocalBackendTest, TwoProfilesPlayTogetherThroughOneFile) {
  Instance a(data, dir.path, "A");
  Instance b(data, dir.path, "B");
  ASSERT_NE(a.user, b.user);

  Json saved = a.call("save_character", character("Ann"));
  ASSERT_TRUE(jbool(saved, "ok")) << saved.dump();
  ASSERT_TRUE(jbool(b.call("save_character", character("Bo")), "ok"));
  Json created = a.call("create_world", Json{{"p_name", "Our Place"}, {"p_tz_offset_minutes", 60}});
  ASSERT_TRUE(jbool(created, "ok")) << created.dump();
  // The invite code appears in the answer to create_world and is all that B needs to join.
  const std::string code = jstr(jobj(created, "invite"), "code");
  Json joined = b.call("join_world", Json{{"p_code", code}});
  ASSERT_TRUE(jbool(joined, "ok")) << joined.dump();

  // B's join was written by the other instance; A sees it on its next call.
  Json state = a.call("get_world_state");
  ASSERT_TRUE(jbool(state, "ok"));
  EXPECT_EQ(jarr(jobj(state, "state"), "members").size(), 2u) << state.dump();
  EXPECT_EQ(jstr(jobj(jobj(state, "state"), "world"), "status"), "active");

  // Relay notices: a resync after each save_character and the join, nothing after reads.
  ASSERT_EQ(b.sent.size(), 2u);
  EXPECT_EQ(b.sent[1].event, "resync");
  EXPECT_EQ(b.sent[1].payload, (Json{{"by", b.user}, {"action", "join_world"}}));
  // A has also called create_world and get_world_state by now, yet only its save_character was
  // broadcast.
  ASSERT_EQ(a.sent.size(), 1u);
  EXPECT_EQ(a.sent[0].payload["action"], "save_character");

  // Alternate game actions; each instance builds on the version the other committed.
  Json s = a.call("session_start");
  ASSERT_TRUE(jbool(s, "ok"));
  // Taken before the loop as the base for counting: each successful note adds one, so the notes
  // for i = 0 to 3 give v0 + 1 to v0 + 4.
  const int64_t v0 = jint(jobj(jobj(s, "state"), "world"), "state_version");
  for (int i = 0; i < 4; ++i) {
    // Even turns go to A and odd ones to B, so each note after the first has to build on a version
    // that the other instance wrote.
    Instance& who = (i % 2 == 0) ? a : b;
    const std::string text = (i % 2 == 0 ? "from Ann " : "from Bo ") + std::to_string(i);
    Json r = who.act("note", Json{{"text", text}}, Net::uuid4());
    ASSERT_TRUE(jbool(r, "ok")) << r.dump();
    EXPECT_EQ(jint(r, "version"), v0 + i + 1);
    ASSERT_FALSE(who.sent.empty());
    EXPECT_EQ(who.sent.back().event, "patch");
    EXPECT_EQ(jstr(who.sent.back().payload, "by"), who.user);
    EXPECT_EQ(jstr(who.sent.back().payload, "action"), "note");
    EXPECT_EQ(jint(who.sent.back().payload, "version"), v0 + i + 1);
    EXPECT_TRUE(jget(who.sent.back().payload, "patch").is_object());
  }
  // Both instances must end with the same version and all four notes, including the two each did
  // not send itself.
  for (Instance* who : {&a, &b}) {
    Json st = who->call("get_world_state");
    EXPECT_EQ(jint(jobj(jobj(st, "state"), "world"), "state_version"), v0 + 4);
    int notes = 0;
    for (const Json& e : jarr(jobj(st, "state"), "feed")) notes += jstr(e, "kind") == "note";
    EXPECT_EQ(notes, 4) << st.dump();
  }
}


// Both members of one world, each with an instance of its own.
class SandboxCouple : public LocalBackendTest {
 protected:
  // Order matters: B can join only with the code from A's new world. A is therefore the founder
  // and B the second member, which the account deletion test relies on.
  SandboxCouple() : a(data, dir.path, "A"), b(data, dir.path, "B") {
    a.call("save_character", character("Ann"));
    b.call("save_character", character("Bo"));
    Json created = a.call("create_world", Json{{"p_name", "Our Place"}});
    b.call("join_world", Json{{"p_code", jstr(jobj(created, "invite"), "code")}});
    // Drops the broadcasts of the setup, so a test sees only those its own calls cause.
    a.sent.clear();
    b.sent.clear();
  }
  // Members of the base class are built first and destroyed last, so the game data and the
  // directory are ready before these two and outlive them.
  Instance a, b;
};

TEST_F(SandboxCouple, ARepeatedRequestIdIsAnsweredFromTheLog) {
  const std::string rid = Net::uuid4();
  // An action that fails is logged under its request id too, so a failure can be replayed as well
  // as a success.
  Json first = a.act("no_such_handler", Json::object(), rid);
  EXPECT_EQ(jstr(first, "error"), "unknown_action");
  EXPECT_FALSE(first.contains("replayed"));
  // The other instance's server holds the same log, read back from the file.
  Json again = a.act("no_such_handler", Json{{"ignored", 1}}, rid);
  // The payload differs from the first call, but the id decides: the stored answer returns with
  // only the replayed key added. Erasing that key makes the two comparable.
  EXPECT_TRUE(jbool(again, "replayed"));
  again.erase("replayed");
  EXPECT_EQ(again, first);
  // The log entry belongs to A. The same id from another user is refused instead of being answered
  // with A's result.
  EXPECT_EQ(jstr(b.act("no_such_handler", Json::object(), rid), "error"), "bad_request_id");
  // Failed actions tell the other instances nothing.
  EXPECT_TRUE(a.sent.empty());
  EXPECT_TRUE(b.sent.empty());
}

// Sends `count` notes, retrying "network" with the same request id as the gateway does.
int send_notes(Instance& who, int count, const std::string& tag) {
  int failures = 0;
  for (int i = 0; i < count; ++i) {
    // Drawn once per note, outside the retry loop. If an earlier attempt did get through, the
    // retry is answered from the log and the note is not added twice.
    const std::string rid = Net::uuid4();
    Json r;
    for (int attempt = 0; attempt < 4; ++attempt) {
      r = who.act("note", Json{{"text", tag + std::to_string(i)}}, rid);
      // Only "network" is worth another try; success or any other refusal ends the attempts at
      // once.
      if (jstr(r, "error") != "network") break;
    }
    // Judges the last answer only, so a note that succeeds on its third attempt is not a failure.
    failures += jbool(r, "ok") ? 0 : 1;
  }
  return failures;
}

TEST_F(SandboxCouple, TwoProcessesActingAtOnceLoseNothing) {
  // Read before the fork, so that neither process has added a note yet.
  const int64_t v0 = jint(jobj(jobj(a.call("get_world_state"), "state"), "world"), "state_version");
  const int n = 30;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The other game instance: its own host over the same file.
    Instance other(data, dir.path, "B");
    // _exit ends the child without running the fixture's destructors or the rest of the test run,
    // which belong to the parent. The exit status is how the child reports its failures.
    _exit(send_notes(other, n, "from Bo ") == 0 ? 0 : 1);
  }
  const int failures = send_notes(a, n, "from Ann ");
  int status = 0;
  // The child must have ended before anything is checked, since the totals below include its last
  // note.
  waitpid(child, &status, 0);
  EXPECT_EQ(failures, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  Json st = a.call("get_world_state");
  // Thirty notes from each side must raise the version by exactly 60. Had one process saved over
  // the other's change, the number would be lower.
  EXPECT_EQ(jint(jobj(jobj(st, "state"), "world"), "state_version"), v0 + 2 * n);
  int from_a = 0, from_b = 0;
  // The stored feed (the snapshot shows only the latest events).
  const Json& world = a.backend->server().world_of(a.user);
  for (const Json& e : jarr(world, "events")) {
    if (jstr(e, "kind") != "note") continue;
    (jstr(e, "actor_id") == a.user ? from_a : from_b) += 1;
  }
  EXPECT_EQ(from_a, n);
  EXPECT_EQ(from_b, n);
}

TEST_F(SandboxCouple, ALockLeftBehindIsTakenOverAndALiveOneAnswersNetwork) {
  const std::string lock = a.backend->lock_dir();
  // An empty lock, as an older build leaves behind, long past the stale threshold.
  ASSERT_EQ(::mkdir(lock.c_str(), 0755), 0);
  struct utimbuf old {};
  // Puts the time stamp ten seconds past the threshold. An empty lock names no holder, so its age
  // is all there is to judge it by.
  old.actime = old.modtime = std::time(nullptr) - static_cast<time_t>(LocalBackend::LOCK_STALE_SECONDS) - 10;
  ASSERT_EQ(::utime(lock.c_str(), &old), 0);
  Json r = a.call("session_ping", Json{{"p_room", "farm"}});
  EXPECT_TRUE(jbool(r, "ok")) << r.dump();
  EXPECT_FALSE(fs::exists(lock));  // released after the call

  // A fresh lock held by someone else: about a second of tries, then "network".
  ASSERT_EQ(::mkdir(lock.c_str(), 0755), 0);
  r = a.call("session_ping", Json{{"p_room", "farm"}});
  EXPECT_EQ(r, (Json{{"ok", false}, {"error", "network"}}));
  EXPECT_TRUE(fs::exists(lock));  // not ours to remove
  // Resetting rewrites the shared file, so it needs the lock too and must fail while someone else
  // has it.
  EXPECT_FALSE(a.backend->reset_sandbox());
  ::rmdir(lock.c_str());

  // Without a signed-in user the lock is never touched.
  Instance nobody(data, dir.path, "C", false);
  ASSERT_EQ(::mkdir(lock.c_str(), 0755), 0);
  // The lock is taken at this moment, so a call that tried for it would answer "network" instead.
  EXPECT_EQ(jstr(nobody.call("session_ping"), "error"), "not_signed_in");
  ::rmdir(lock.c_str());
}

void write_file(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  // A fatal assertion returns from the function it stands in, which is why the helper is void; the
  // calling test itself carries on.
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

// Works on a file or a directory. Call it last, because creating an entry inside a directory sets
// that directory's modification time to now again.
void make_old(const std::string& path) {
  struct utimbuf old {};
  old.actime = old.modtime = std::time(nullptr) - static_cast<time_t>(LocalBackend::LOCK_STALE_SECONDS) - 10;
  ASSERT_EQ(::utime(path.c_str(), &old), 0);
}

// The holder record a lock carries: process id, its start time, the boot.
std::string holder(long pid, const std::string& start, const std::string& boot) {
  // For example, pid 42, start "100" and boot "b" give "42 100 b token" and a newline.
  return std::to_string(pid) + " " + start + " " + boot + " token\n";
}

// Reads this process's start time from Linux's proc file system, where it is field 22 of the stat
// line.
std::string our_start() {
  std::string text;
  read_text_file("/proc/self/stat", text);
  // Field 2 is the command name in parentheses and may itself hold spaces or brackets, so
  // splitting begins after the last closing one. The first word read is then field 3.
  std::istringstream fields(text.substr(text.rfind(')') + 1));
  std::string f;
  // Twenty reads, each replacing the one before, leave field 22 in f.
  for (int i = 3; i <= 22; ++i) fields >> f;
  return f;
}

std::string our_boot() {
  std::string text;
  read_text_file("/proc/sys/kernel/random/boot_id", text);
  // The file ends with a newline, which would split the one-line holder record if it were kept.
  return text.substr(0, text.find('\n'));
}

TEST_F(SandboxCouple, WhateverALeftOverLockHoldsItIsTakenOver) {
  const std::string lock = a.backend->lock_dir();
  // Provides the process id of a child that has already ended. Waiting for it matters, as an
  // unreaped child would still have an entry in the process table.
  pid_t gone = fork();
  ASSERT_GE(gone, 0);
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  // Each case builds one kind of left-over lock when its turn comes; building them up front would
  // make them collide on the single lock path.
  struct Case {
    const char* what;
    std::function<void()> make;
  } cases[] = {
      {"a stray file at the lock path", [&] { write_file(lock, "x"); make_old(lock); }},
      {"an old lock with something inside",
       [&] {
         fs::create_directory(lock);
         write_file(lock + "/junk", "x");
         // Aged after the junk file is written, since that write would make the directory look
         // fresh again.
         make_old(lock);
       }},
      {"a fresh lock whose holder has stopped",
       [&] {
         fs::create_directory(lock);
         // The directory is new, so age cannot justify the takeover; only the ended process can.
         write_file(lock + "/owner", holder(gone, our_start(), our_boot()));
       }},
      {"a fresh lock naming a reused process id",
       [&] {
         fs::create_directory(lock);
         // The process id is alive, but an extra digit changes the start time, as from 500 to
         // 5001. The record therefore means an earlier process that had the same id.
         write_file(lock + "/owner", holder(::getpid(), our_start() + "1", our_boot()));
       }},
      {"a fresh lock from before a restart",
       [&] {
         fs::create_directory(lock);
         // Process id and start time both match this live process, so the boot id alone shows that
         // the record is out of date.
         write_file(lock + "/owner", holder(::getpid(), our_start(), "another-boot"));
       }},
  };
  log::Sink quiet = log::set_sink([](log::Level, const std::string&) {});
  for (const Case& c : cases) {
    c.make();
    Json r = a.call("session_ping", Json{{"p_room", "farm"}});
    EXPECT_TRUE(jbool(r, "ok")) << c.what << ": " << r.dump();
    EXPECT_FALSE(fs::exists(lock)) << c.what;
    // Removes nothing when the case passed; after a failure it keeps the lock from spoiling the
    // next case.
    fs::remove_all(lock);
  }
  log::set_sink(quiet);
  // Taking over a lock must not leave a renamed copy of it in the data directory.
  for (const auto& e : fs::directory_iterator(dir.path))
    EXPECT_EQ(e.path().filename().string().find(".stale"), std::string::npos) << e.path();
}

TEST_F(SandboxCouple, ALiveHolderKeepsItsLockHoweverLongItTakes) {
  // A slow save: the other instance has held the lock far longer than the stale threshold.
  ASSERT_TRUE(b.backend->acquire_lock());
  // Only the age changes. The holder record still names this running process, and that must count
  // for more than the old time stamp.
  make_old(b.backend->lock_dir());
  EXPECT_EQ(jstr(a.call("session_ping"), "error"), "network");
  EXPECT_TRUE(b.backend->lock_held());
  b.backend->release_lock();
  EXPECT_FALSE(fs::exists(b.backend->lock_dir()));
  EXPECT_TRUE(jbool(a.call("session_ping"), "ok"));

  // A holder whose lock was taken over leaves the new holder's lock alone on release.
  ASSERT_TRUE(b.backend->acquire_lock());
  fs::remove_all(b.backend->lock_dir());
  // Succeeds because the directory was removed just above; b has not been told and still believes
  // it holds the lock.
  ASSERT_TRUE(a.backend->acquire_lock());
  log::Sink quiet = log::set_sink([](log::Level, const std::string&) {});
  // Both instances run in one process, so process id, start time and boot are the same for both
  // and cannot show b that the lock now belongs to a.
  b.backend->release_lock();
  log::set_sink(quiet);
  EXPECT_TRUE(fs::exists(a.backend->lock_dir()));
  a.backend->release_lock();
  EXPECT_FALSE(fs::exists(a.backend->lock_dir()));
}

TEST_F(SandboxCouple, ADeepPayloadIsRefusedAndADeepRecordAlreadyStoredStillReads) {
  Json deep = Json::array();
  // Begins with one empty array and wraps it 299 times, giving 300 levels. Moving the inner value
  // avoids copying the whole nest at each level.
  for (int i = 1; i < 300; ++i) {
    Json outer = Json::array();
    outer.push_back(std::move(deep));
    deep = std::move(outer);
  }
  EXPECT_EQ(jstr(a.act("note", Json{{"text", "hi"}, {"x", deep}}, "deep-1"), "error"), "bad_payload");

  // A world an older build stored with such a payload is read, not set aside.
  std::string text;
  ASSERT_TRUE(read_text_file(a.backend->db_path(), text));
  Json db = Json::parse(text);
  Json& world = db["worlds"].begin().value();
  // Edits the stored JSON directly, because act would refuse this payload, as the check above has
  // just shown.
  world["recent_actions"].push_back(Json{{"user", a.user}, {"action", "note"}, {"payload", {{"x", deep}}}, {"t", 1.0}});
  ASSERT_TRUE(write_text_file_atomic(a.backend->db_path(), db.dump()));
  Instance c(data, dir.path, "C");
  // Reads as a member of the world through an instance with nothing in memory, so the answer has
  // to come from the edited file.
  c.user = b.user;
  Json r = c.call("get_world_state");
  EXPECT_EQ(jarr(jobj(r, "state"), "members").size(), 2u) << r.dump().substr(0, 200);
  for (const auto& e : fs::directory_iterator(dir.path))
    EXPECT_EQ(e.path().filename().string().find(".corrupt"), std::string::npos) << e.path();
}

TEST_F(SandboxCouple, AnUnreadableFileIsSetAsideNotOverwritten) {
  std::vector<std::string> errors;
  // The sink holds a reference to the local vector, so the old sink must be back before the test
  // ends.
  log::Sink old = log::set_sink([&](log::Level l, const std::string& m) {
    if (l == log::Level::Error) errors.push_back(m);
  });
  // JSON cut off in the middle, so it cannot be parsed at all.
  ASSERT_TRUE(write_text_file_atomic(a.backend->db_path(), "{\"users\": {\"x\": "));
  // Recovery reads without the lock, so it leaves the file where it is.
  EXPECT_EQ(jstr(b.backend->recover_account_now("Our Place", "2000-01-01"), "error"), "no_match");
  EXPECT_TRUE(fs::exists(a.backend->db_path()));
  // A fresh instance has no database of its own to fall back on: it starts empty.
  Instance c(data, dir.path, "C");
  Json r = c.call("session_start");
  log::set_sink(old);
  EXPECT_TRUE(jbool(r, "ok"));
  EXPECT_TRUE(jget(r, "state").is_null());
  ASSERT_FALSE(errors.empty());

  std::vector<std::string> aside;
  for (const auto& e : fs::directory_iterator(dir.path)) {
    const std::string name = e.path().filename().string();
    // rfind with position 0 matches only at the start, so this is a prefix test.
    if (name.rfind("sandbox_world.json.corrupt-", 0) == 0) aside.push_back(e.path().string());
  }
  ASSERT_EQ(aside.size(), 1u);
  std::string kept;
  ASSERT_TRUE(read_text_file(aside[0], kept));
  // The bytes set aside must be the very ones found, so that nothing of the broken file is lost.
  EXPECT_EQ(kept, "{\"users\": {\"x\": ");
  // The sandbox file is whole again.
  std::string now;
  ASSERT_TRUE(read_text_file(a.backend->db_path(), now));
  Json parsed;
  EXPECT_TRUE(parse_json(now, parsed));
  EXPECT_TRUE(parsed.contains("users"));

  // An instance that already holds a whole database carries on from it.
  ASSERT_TRUE(write_text_file_atomic(a.backend->db_path(), "[1, 2"));
  old = log::set_sink([](log::Level, const std::string&) {});
  // b last read the couple's world and has not loaded the empty database that c wrote since, so
  // its own copy still holds both members.
  r = b.call("get_world_state");
  log::set_sink(old);
  EXPECT_EQ(jarr(jobj(r, "state"), "members").size(), 2u) << r.dump();
  ASSERT_TRUE(read_text_file(a.backend->db_path(), now));
  ASSERT_TRUE(parse_json(now, parsed));
  // The copy b held in memory has also been written back: the file has its one world again.
  EXPECT_EQ(parsed["worlds"].size(), 1u);
}

TEST_F(SandboxCouple, AFailedSaveAnswersNetworkAndKeepsNothing) {
  // A copy, not a reference, as it is compared with the live database after the failed call.
  const Json before_users = a.backend->db()["users"];
  std::string file_before;
  ASSERT_TRUE(read_text_file(a.backend->db_path(), file_before));
  // A folder where the temporary file should go makes every write fail.
  const std::string tmp = a.backend->db_path() + ".tmp-" + std::to_string(::getpid());
  ASSERT_TRUE(fs::create_directory(tmp));
  log::Sink old = log::set_sink([](log::Level, const std::string&) {});
  Json r = a.call("save_profile_details", Json{{"p_birth_date", "1990-04-05"}, {"p_gender", "female"}});
  log::set_sink(old);
  // The folder is removed before the assertions, so that the retry at the end can write.
  fs::remove(tmp);
  EXPECT_EQ(jstr(r, "error"), "network");
  EXPECT_TRUE(a.sent.empty());
  // A failed save must still release the lock, or later calls would find it taken.
  EXPECT_FALSE(fs::exists(a.backend->lock_dir()));
  std::string file_after;
  ASSERT_TRUE(read_text_file(a.backend->db_path(), file_after));
  EXPECT_EQ(file_after, file_before);
  EXPECT_EQ(a.backend->db()["users"], before_users);  // the change is not kept in memory either

  // Once writing works again the same call goes through.
  r = a.call("save_profile_details", Json{{"p_birth_date", "1990-04-05"}, {"p_gender", "female"}});
  EXPECT_TRUE(jbool(r, "ok")) << r.dump();
}

TEST_F(SandboxCouple, RecoveryMatchesTheWorldNameLooselyAndTheBirthDateExactly) {
  // Stored as 1991-03-07. The cases below use that form, and the unpadded date typed here does not
  // match later.
  ASSERT_TRUE(jbool(b.call("save_profile_details", Json{{"p_birth_date", "1991-3-7"}, {"p_gender", "male"}}), "ok"));
  struct Case {
    const char* world;
    const char* birth;
    bool ok;
  } cases[] = {
      {"  our PLACE ", "1991-03-07", true},
      {"Our Place", "1991-3-7", false},  // stored with leading zeros
      {"Our Place", "1991-03-08", false},
      {"Our Palace", "1991-03-07", false},
  };
  for (const Case& c : cases) {
    // Asked through a, though the birth date is b's: recovery searches the stored users, not just
    // the one signed in.
    Json r = a.backend->recover_account_now(c.world, c.birth);
    EXPECT_EQ(jbool(r, "ok"), c.ok) << c.world << " " << c.birth;
    if (!c.ok) {
      EXPECT_EQ(jstr(r, "error"), "no_match");
    }
  }
}

TEST_F(SandboxCouple, DeletingAnAccountLeavesThePartnerAWaitingWorld) {
  const std::string a_id = a.user;
  EXPECT_TRUE(jbool(a.backend->delete_account_now(), "ok"));
  EXPECT_TRUE(a.sent.empty());
  Json state = b.call("get_world_state");
  const Json& members = jarr(jobj(state, "state"), "members");
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(jstr(members[0], "user_id"), b.user);
  // b joined as the second member, so the deletion must hand the founder role on as well as remove
  // a's membership.
  EXPECT_EQ(jstr(members[0], "role"), "founder");
  EXPECT_EQ(jstr(jobj(jobj(state, "state"), "world"), "status"), "waiting");
  // Checked after b's own call, which is what loads the database as a left it.
  EXPECT_FALSE(b.backend->db()["users"].contains(a_id));
  EXPECT_FALSE(b.backend->db()["memberships"].contains(a_id));

  // The last member going deletes the world.
  EXPECT_TRUE(jbool(b.backend->delete_account_now(), "ok"));
  Instance c(data, dir.path, "C");
  // A new instance has loaded nothing yet; any call makes it read the file, and this one needs no
  // world.
  c.call("server_time");
  EXPECT_TRUE(c.backend->db()["worlds"].empty());
}

TEST_F(SandboxCouple, ResetSandboxEmptiesTheSharedFile) {
  ASSERT_TRUE(a.backend->reset_sandbox());
  // b keeps its identity, which lives in its own file, so the call succeeds but finds neither
  // world nor character.
  Json s = b.call("session_start");
  EXPECT_TRUE(jbool(s, "ok"));
  EXPECT_TRUE(jget(s, "state").is_null());
  EXPECT_TRUE(jget(s, "character").is_null());
}

// Sets done after the answer is stored, so a caller can tell a call still waiting from one that
// has finished. All three pointers must stay valid until then.
Task<void> run_call(LocalBackend* backend, Json* out, bool* done) {
  *out = co_await backend->call_fn("server_time", Json::object());
  *done = true;
}

TEST_F(SandboxCouple, TheFileCarriesAFormatMarkAndANewerFormatIsLeftUntouched) {
  std::string text;
  ASSERT_TRUE(read_text_file(a.backend->db_path(), text));
  EXPECT_EQ(text.rfind("{\"format\":1,", 0), 0u) << text.substr(0, 40);
  const Json stored = Json::parse(text);
  const std::string path = a.backend->db_path();

  struct Case {
    const char* name;
    Json mark;  // null: no mark, as older builds wrote
    const char* outcome;
  };
  const std::vector<Case> cases = {
      {"no mark", Json(), "reads"},
      {"format 1", 1, "reads"},
      {"a newer format", 2, "refused"},
      {"a mark that is no number", "one", "set aside"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts again from the stored text each time, so no case inherits what the one before wrote.
    Json db = stored;
    if (c.mark.is_null()) db.erase("format");
    else db["format"] = c.mark;
    // Indented on purpose unlike the compact form the backend writes: an unchanged file proves
    // that nothing was written, and the compact opening proves that it was.
    const std::string file = db.dump(2);
    ASSERT_TRUE(write_text_file_atomic(path, file));
    std::vector<std::string> errors;
    log::Sink old = log::set_sink([&](log::Level l, const std::string& m) {
      if (l == log::Level::Error) errors.push_back(m);
    });
    // A fresh instance reads the file whole; b has read it before and reads what changed.
    Instance fresh(data, dir.path, "C");
    fresh.user = a.user;
    Json seen_fresh = fresh.call("get_world_state");
    // The counter keeps the note text different in each case.
    Json seen_b = b.act("note", Json{{"text", "hello " + std::to_string(++n)}}, Net::uuid4());
    log::set_sink(old);
    std::string now;
    const bool exists = read_text_file(path, now);
    const std::string outcome = c.outcome;
    if (outcome == "reads") {
      EXPECT_EQ(jarr(jobj(seen_fresh, "state"), "members").size(), 2u) << seen_fresh.dump().substr(0, 200);
      EXPECT_TRUE(jbool(seen_b, "ok")) << seen_b.dump();
      EXPECT_TRUE(errors.empty());
      // Written back with the mark.
      ASSERT_TRUE(exists);
      EXPECT_EQ(now.rfind("{\"format\":1,", 0), 0u);
    } else if (outcome == "refused") {
      EXPECT_EQ(jstr(seen_fresh, "error"), "network");
      EXPECT_EQ(jstr(seen_b, "error"), "network");
      ASSERT_TRUE(exists);
      EXPECT_EQ(now, file);  // neither written over nor moved
      ASSERT_FALSE(errors.empty());
      // The message must name the format number found, which tells the reader of the log why the
      // file was refused.
      EXPECT_NE(errors[0].find("format 2"), std::string::npos) << errors[0];
    } else {
      bool kept = false;
      for (const auto& e : fs::directory_iterator(dir.path)) {
        const std::string name = e.path().filename().string();
        if (name.find(".corrupt-") == std::string::npos) continue;
        std::string aside;
        // More than one file may have been set aside, so one exact match is enough and is
        // remembered across the loop.
        kept = kept || (read_text_file(e.path().string(), aside) && aside == file);
        fs::remove(e.path());
      }
      EXPECT_TRUE(kept);
      ASSERT_FALSE(errors.empty());
    }
  }
}

// Several couples play at random through two instances taking turns, with refused actions,
// new memories, characters saved again and worlds left and made anew. After every call the
// file written is byte for byte the whole database dumped with its mark, and the instance that
// read another's write holds exactly what a fresh instance reads.
TEST_F(LocalBackendTest, SavesAndReadsOfWhatChangedMatchWholeOnesOverRandomPlay) {
  Instance a(data, dir.path, "A", false), b(data, dir.path, "B", false);
  std::vector<std::string> users;
  for (int i = 0; i < 6; ++i) users.push_back(Net::uuid4());
  // Switches who an instance acts for and returns that same instance. The choice lasts until the
  // next switch, so the plain calls in the setup act for the user named just before.
  auto as = [&](Instance& who, const std::string& user) -> Instance& {
    who.user = user;
    return who;
  };
  for (int c = 0; c < 3; ++c) {
    // Couple c takes users 2c and 2c + 1, so the three worlds hold 0 and 1, 2 and 3, and 4 and 5.
    as(a, users[2 * c]).call("save_character", character("Ann"));
    Json created = a.call("create_world", Json{{"p_name", "Place " + std::to_string(c)}});
    as(b, users[2 * c + 1]).call("save_character", character("Bo"));
    b.call("join_world", Json{{"p_code", jstr(jobj(created, "invite"), "code")}});
  }
  // The fixed seed makes a build repeat the same picks on each run, so a failing step can be found
  // again by its number.
  std::mt19937 rng(20261230);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto whole_dump = [](const LocalBackend& backend) {
    // Compact, with non-ASCII text left unescaped and invalid UTF-8 replaced. The writer has to
    // use the same settings, as the two texts are compared byte for byte.
    return SandboxText::with_format(backend.db()).dump(-1, ' ', false, Json::error_handler_t::replace);
  };
  int ok = 0;
  for (int step = 0; step < 160; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    // Any user may act through either instance, so both hosts come to write changes to the same
    // worlds.
    Instance& via = as(pick(2) ? a : b, users[pick(6)]);
    std::string before;
    read_text_file(via.backend->db_path(), before);
    Json r;
    switch (pick(8)) {
      case 0: r = via.act("save_memory", Json{{"title", "Day " + std::to_string(step)}}, Net::uuid4()); break;
      case 1: r = via.act("note", Json{{"text", std::string(1 + pick(40), 'x')}}, Net::uuid4()); break;
      case 2: r = via.act("no_such_action", Json::object(), Net::uuid4()); break;
      case 3: r = via.act("note", Json{{"text", 5}}, Net::uuid4()); break;
      case 4: r = via.call("save_character", character("Name" + std::to_string(step))); break;
      case 5: r = via.call("get_world_state"); break;
      case 6:
        // Leaving comes up in about one step in 32, one in eight for the case and one in four
        // here, so that worlds are not emptied too quickly.
        if (pick(4) == 0) r = via.call("leave_world");
        else r = via.call("create_world", Json{{"p_name", "New " + std::to_string(step)}});
        break;
      // Two-byte and four-byte UTF-8 characters, so the comparison also covers text beyond ASCII.
      default: r = via.act("note", Json{{"text", "\xc3\xa9t\xc3\xa9 \xf0\x9f\x8c\xbb"}}, Net::uuid4()); break;
    }
    ASSERT_TRUE(r.is_object());
    ok += jbool(r, "ok") ? 1 : 0;
    std::string file;
    ASSERT_TRUE(read_text_file(via.backend->db_path(), file));
    // A call that changed nothing writes nothing.
    if (file != before) ASSERT_EQ(file, whole_dump(*via.backend));
    // Built anew in each step, so it has no memory to rely on and must parse the whole file. That
    // makes it the yardstick for the instance that reads only changes.
    Instance fresh(data, dir.path, "F", false);
    fresh.user = via.user;
    fresh.call("server_time");
    Instance& other = &via == &a ? b : a;
    other.call("server_time");  // reads the write of `via`: only what changed is parsed
    // Reading through const keeps the comparison itself from going through a mutable accessor.
    ASSERT_EQ(std::as_const(*other.backend).db(), std::as_const(*fresh.backend).db());
  }
  // Guards the test itself: if nearly all calls were refused, the comparisons above would prove
  // little.
  EXPECT_GT(ok, 40);
}

TEST_F(LocalBackendTest, TheSimulatedLatencyIsWaitedOnTheRunClock) {
  Scheduler sched;
  // Built by hand because Instance sets the latency to zero; here the default must stay and the
  // wait must run on the test's own scheduler.
  LocalBackendOptions o;
  o.data_dir = dir.path;
  o.scheduler = &sched;
  LocalBackend backend(data, o);
  const std::string id = jstr(backend.local_session(), "user_id");
  backend.signed_in_user = [&] { return id; };
  EXPECT_EQ(backend.latency_ms, 25);
  Json out;
  bool done = false;
  sched.spawn(run_call(&backend, &out, &done));
  // 20 ms is short of the 25 ms wait. The next tick brings the total to 50 ms, which is past it.
  sched.tick(0.02);
  EXPECT_FALSE(done);
  EXPECT_FALSE(fs::exists(backend.db_path()));  // nothing happened before the wait
  sched.tick(0.03);
  ASSERT_TRUE(done);
  EXPECT_TRUE(jbool(out, "ok"));
  EXPECT_TRUE(fs::exists(backend.db_path()));  // every call saves, reads too
}

}  // namespace
}  // namespace tw
