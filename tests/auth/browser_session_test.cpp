// The stored session and the sign-in digest in a browser, where WebCrypto answers later through
// promises: driven through a stand-in page crypto that answers only when told to.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "auth/auth.hpp"
#include "auth/crypto.hpp"
#include "auth/web_sign_in.hpp"
#include "core/config.hpp"
#include "core/game_data.hpp"
#include "networking/local_backend.hpp"
#include "networking/net.hpp"
#include "networking/sandbox_fixture.hpp"
#include "support/temp_dir.hpp"

namespace tw {
namespace {

// Seals under a key of its own that the program never sees, as the browser's IndexedDB key is.
class StandInPageCrypto : public crypto::PageCrypto {
 public:
  struct Pending {
    std::function<void()> answer;
  };
  std::deque<Pending> pending;
  int seals = 0;

  void sha256(const std::string& data, Done done) override {
    pending.push_back({[data, done] { done(true, crypto::sha256(data)); }});
  }
  void seal(const std::string& aad, const std::string& plain, Done done) override {
    ++seals;
    pending.push_back({[this, aad, plain, done] {
      std::string out;
      bool ok = crypto::aes_gcm_seal(key, aad, plain, out);
      done(ok, out);
    }});
  }
  void open(const std::string& aad, const std::string& sealed, Done done) override {
    pending.push_back({[this, aad, sealed, done] {
      std::string plain;
      bool ok = crypto::aes_gcm_open(key, aad, sealed, plain);
      done(ok, plain);
    }});
  }
  void answer_first() {
    Pending p = std::move(pending.front());
    pending.pop_front();
    p.answer();
  }
  void answer_last() {
    Pending p = std::move(pending.back());
    pending.pop_back();
    p.answer();
  }

  std::string key = std::string(32, '\x5a');
};

Config sandbox_config() {
  ConfigInput in;
  in.getenv = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
  in.args = {"--backend=local"};
  in.dev_build = true;
  return Config(in);
}

class BrowserSession : public ::testing::Test {
 protected:
  Scheduler sched;
  double t = 0.0;
  testing::TempDir dir;
  GameData data;
  StandInPageCrypto page;
  std::unique_ptr<Config> config;
  std::unique_ptr<Net> net;
  std::unique_ptr<Auth> auth;

  void SetUp() override {
    sandbox_test::load(data);
    crypto::install_page_crypto(&page);
    make();
  }
  void TearDown() override { crypto::install_page_crypto(nullptr); }
  void make() {
    auth.reset();
    net.reset();
    config = std::make_unique<Config>(sandbox_config());
    LocalBackendOptions o = LocalBackendOptions::from_config(*config, &sched);
    o.data_dir = dir.path;
    o.latency_ms = 0;
    net = std::make_unique<Net>(sched, *config, std::make_unique<LocalBackend>(data, o));
    AuthOptions ao;
    ao.data_dir = dir.path;
    ao.device_id = "browser";
    auth = std::make_unique<Auth>(sched, *config, *net, ao);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) sched.tick(t += 1.0 / 60.0);
  }
  // Runs a task, answering every page request as it comes.
  template <class T>
  T run(Task<T> task) {
    task.start();
    for (int i = 0; i < 600 && !task.done(); ++i) {
      while (!page.pending.empty()) page.answer_first();
      frames(1);
    }
    EXPECT_TRUE(task.done());
    return task.result();
  }
  void settle() {
    for (int i = 0; i < 10; ++i) {
      while (!page.pending.empty()) page.answer_first();
      frames(1);
    }
  }
  std::string session_file() const { return dir.file("session_A.dat"); }
};

TEST_F(BrowserSession, SealedByThePageAndReadBackOnlyThroughRestore) {
  ASSERT_TRUE(jbool(run(auth->sign_in_dev()), "ok"));
  const std::string user = auth->user_id();
  settle();
  ASSERT_TRUE(std::filesystem::exists(session_file()));
  // No key file: the key is the page's and never the program's.
  EXPECT_FALSE(std::filesystem::exists(dir.file(SessionStore::KEY_FILE)));

  make();
  EXPECT_EQ(auth->refresh_token(), "");
  EXPECT_TRUE(run(auth->restore()));
  EXPECT_EQ(auth->user_id(), user);

  // Sealed under another key (another browser profile), the file does not open.
  page.key = std::string(32, '\x11');
  make();
  EXPECT_FALSE(run(auth->restore()));
  EXPECT_EQ(auth->user_id(), "");
}

TEST_F(BrowserSession, AClearWhileASaveIsSealingLeavesNoFile) {
  Task<Json> sign_in = auth->sign_in_dev();
  sign_in.start();
  frames(2);
  ASSERT_TRUE(sign_in.done());
  ASSERT_EQ(page.pending.size(), 1u);  // the save waits for its seal
  auth->clear();
  settle();
  EXPECT_FALSE(std::filesystem::exists(session_file()));
}

// The save is spawned on the scheduler, which outlives the program's Auth: a seal answered
// after the store is gone must touch nothing of it.
TEST_F(BrowserSession, ASealAnsweredAfterAuthIsGoneWritesNothing) {
  Task<Json> sign_in = auth->sign_in_dev();
  sign_in.start();
  frames(2);
  ASSERT_TRUE(sign_in.done());
  ASSERT_EQ(page.pending.size(), 1u);
  auth.reset();
  settle();
  EXPECT_FALSE(std::filesystem::exists(session_file()));
}

TEST_F(BrowserSession, AnOlderSealAnsweredLastDoesNotOverwriteTheNewerSession) {
  ASSERT_TRUE(jbool(run(auth->sign_in_dev()), "ok"));
  settle();
  SessionStore& store = auth->store();
  Json older = {{"refresh_token", "old"}, {"backend", "local"}, {"url", ""}};
  Json newer = {{"refresh_token", "new"}, {"backend", "local"}, {"url", ""}};
  Task<bool> first = store.save_async(sched, older);
  Task<bool> second = store.save_async(sched, newer);
  first.start();
  second.start();
  ASSERT_EQ(page.pending.size(), 2u);
  page.answer_last();   // the newer seal comes back first
  page.answer_first();
  frames(3);
  ASSERT_TRUE(first.done() && second.done());
  EXPECT_FALSE(first.result());
  EXPECT_TRUE(second.result());
  Json stored = run(store.load_async(sched));
  EXPECT_EQ(jstr(stored, "refresh_token"), "new");
}

TEST_F(BrowserSession, TheAwaitedChallengeMatchesTheWorkedExampleOfRfc7636) {
  EXPECT_EQ(run(WebSignIn::challenge_async(sched, "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  // Without a page, the desktop digest answers at once.
  crypto::install_page_crypto(nullptr);
  Task<std::string> now = WebSignIn::challenge_async(sched, "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
  now.start();
  ASSERT_TRUE(now.done());
  EXPECT_EQ(now.result(), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(Base64, ReadsBackWhatItWritesAndRefusesOtherText) {
  for (const std::string s : {std::string(), std::string("f"), std::string("fo"), std::string("foo"),
                              std::string("\0\xff\x80 x", 5)}) {
    std::string back;
    ASSERT_TRUE(crypto::from_base64(crypto::base64(s), back));
    EXPECT_EQ(back, s);
  }
  std::string out = "kept";
  for (const char* bad : {"Zm9v!", "Z", "Zm9v====", "Zm 9v"}) {
    EXPECT_FALSE(crypto::from_base64(bad, out)) << bad;
    EXPECT_EQ(out, "kept");
  }
}

}  // namespace
}  // namespace tw
