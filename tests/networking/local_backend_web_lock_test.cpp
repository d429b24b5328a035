// The sandbox in a browser: tabs share its file through the page's storage, and each
// load-handle-save runs inside a grant of the page's Web Lock instead of the lock directory.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/scheduler.hpp"
#include "core/web_platform.hpp"
#include "networking/local_backend.hpp"
#include "sandbox_fixture.hpp"
#include "support/temp_dir.hpp"

namespace tw {
namespace {

// A page whose Web Lock requests wait until the test answers them.
class LockingPage : public WebPage {
 public:
  struct Request {
    std::string name;
    double timeout;
    std::function<void(LockAnswer)> step;
  };
  // Requests in order of arrival. answer() serves the oldest, and its name and timeout stay
  // readable until then.
  std::deque<Request> requests;

  Json eval(const std::string&) override { return Json(); }
  std::string page_url(const std::vector<std::string>&) override { return ""; }
  std::map<std::string, std::string> query_params() override { return {}; }
  void strip_query_params(const std::vector<std::string>&) override {}
  void navigate(const std::string&) override {}
  void reload() override {}
  std::string store_get(const std::string&) override { return ""; }
  void store_set(const std::string&, const std::string&) override {}
  void store_remove(const std::string&) override {}
  void keepalive_post(const std::string&, const std::vector<std::string>&, const Json&) override {}
  // Only records the request. Since step isn't run here, the backend's call stays suspended until
  // the test chooses an answer.
  void run_locked(const std::string& name, double timeout, std::function<void(LockAnswer)> step) override {
    requests.push_back({name, timeout, std::move(step)});
  }
  // Needs a queued request, because front() on an empty deque is undefined; the tests run a frame
  // after call.start() before answering. The request leaves the queue before its step runs, so a
  // request made inside the step is not the one removed.
  void answer(LockAnswer a) {
    Request r = std::move(requests.front());
    requests.pop_front();
    r.step(a);
  }
};

class SandboxInAPage : public ::testing::Test {
 protected:
  GameData data;
  testing::TempDir dir;
  Scheduler sched;
  double t = 0.0;
  LockingPage page;
  std::unique_ptr<LocalBackend> backend;
  std::string user;

  void SetUp() override {
    sandbox_test::load(data);
    // The page is a member, so it outlives TearDown, which uninstalls it before it is destroyed.
    WebPlatform::install(&page);
    LocalBackendOptions o;
    o.data_dir = dir.path;
    o.sandbox = "fern";
    o.latency_ms = 0;
    o.scheduler = &sched;
    backend = std::make_unique<LocalBackend>(data, o);
    // The hook reads user each time it is asked, so it can be set before the next line fills user
    // in.
    backend->signed_in_user = [this] { return user; };
    user = jstr(backend->local_session(), "user_id");
  }
  void TearDown() override { WebPlatform::install(nullptr); }
  void frames(int n) {
    // tick takes the running time, not a step, so t keeps growing across calls within a test.
    for (int i = 0; i < n; ++i) sched.tick(t += 1.0 / 60.0);
  }
  Json character() { return Json{{"p_name", "Ann"}, {"p_appearance", Json::object()}}; }
};

TEST_F(SandboxInAPage, EachCallWaitsForTheGrantAndRunsInsideIt) {
  Task<Json> call = backend->call_fn("save_character", character());
  call.start();
  frames(3);
  ASSERT_EQ(page.requests.size(), 1u);
  EXPECT_EQ(page.requests[0].name, "tansywick-sandbox-fern");
  EXPECT_FALSE(call.done());
  EXPECT_FALSE(std::filesystem::exists(backend->db_path()));  // nothing read or written before the grant

  // Inside the grant: no lock directory is made, and the file is written before the grant ends.
  page.answer(LockAnswer::Granted);
  // No frame runs between the answer and this check, so the save happened inside step itself,
  // while the grant lasted.
  EXPECT_TRUE(std::filesystem::exists(backend->db_path()));
  EXPECT_FALSE(std::filesystem::exists(backend->lock_dir()));
  EXPECT_FALSE(backend->lock_held());
  // These frames let the waiting task pick up the result that step left for it.
  frames(2);
  ASSERT_TRUE(call.done());
  EXPECT_TRUE(jbool(call.result(), "ok")) << call.result().dump();
}

TEST_F(SandboxInAPage, ALockThatIsNeverGrantedAnswersNetworkAndChangesNothing) {
  Task<Json> call = backend->call_fn("save_character", character());
  call.start();
  frames(1);
  page.answer(LockAnswer::TimedOut);
  frames(2);
  ASSERT_TRUE(call.done());
  // A timeout is reported with the same code as a lost connection, the one Net answers with a
  // retry.
  EXPECT_EQ(jstr(call.result(), "error"), "network");
  EXPECT_FALSE(std::filesystem::exists(backend->db_path()));
}

TEST_F(SandboxInAPage, ABrowserWithoutWebLocksKeepsTheLockDirectory) {
  Task<Json> call = backend->call_fn("save_character", character());
  call.start();
  frames(1);
  // Without Web Locks the call still succeeds, now guarded by the directory lock, and needs no
  // second answer from the page.
  page.answer(LockAnswer::Unsupported);
  frames(2);
  ASSERT_TRUE(call.done());
  EXPECT_TRUE(jbool(call.result(), "ok"));
  EXPECT_TRUE(std::filesystem::exists(backend->db_path()));
  EXPECT_FALSE(std::filesystem::exists(backend->lock_dir()));  // taken and given back
}

TEST_F(SandboxInAPage, AGrantAfterTheWaiterIsGoneRunsNothing) {
  {
    // The scope destroys the task while its request still sits in the page's queue. The step then
    // runs with no waiter left, so it must neither touch the dead task nor save for it.
    Task<Json> call = backend->call_fn("save_character", character());
    call.start();
    frames(1);
  }
  ASSERT_EQ(page.requests.size(), 1u);
  page.answer(LockAnswer::Granted);
  EXPECT_FALSE(std::filesystem::exists(backend->db_path()));
}

}  // namespace
}  // namespace tw
