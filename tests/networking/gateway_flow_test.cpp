// The gateway over the sandbox host, feeding the real world mirror and clock.
#include <gtest/gtest.h>

#include "core/clock.hpp"
#include "core/config.hpp"
#include "core/scheduler.hpp"
#include "core/world.hpp"
#include "networking/local_backend.hpp"
#include "networking/net.hpp"
#include "sandbox_fixture.hpp"
#include "support/temp_dir.hpp"

namespace tw {
namespace {

// Answers collected by play through a pointer, so the Flow must outlive the coroutine. done is set
// last, so once it is true every answer is filled in.
struct Flow {
  Json created, acted, failed;
  bool done = false;
};

// Applies the created world to the mirror itself but not the answer to the action; that one has to
// reach the mirror through the gateway. If the character is not saved it returns with done still
// false, and the test stops at its first assertion.
Task<void> play(Net* net, World* world, Flow* out) {
  Json saved = co_await net->save_character("Ann", Json::object());
  if (!jbool(saved, "ok")) co_return;
  out->created = co_await net->create_world("Our Place");
  world->apply_full(jget(out->created, "state"));
  Json note = Json::object();
  note["text"] = "Hello, love";
  out->acted = co_await net->action("note", note);
  note["text"] = "   ";
  out->failed = co_await net->action("note", note);
  out->done = true;
}

TEST(GatewayFlow, ActionsThroughTheSandboxReachTheMirrorAndTheClock) {
  GameData data;
  sandbox_test::load(data);
  testing::TempDir dir;
  Scheduler sched;
  ConfigInput in;
  // Reports every environment variable as unset, so the machine running the test cannot change the
  // configuration.
  in.getenv = [](const std::string&) { return std::optional<std::string>(); };
  Config config(in);
  LocalBackendOptions o;
  o.data_dir = dir.path;
  o.scheduler = &sched;
  auto owned = std::make_unique<LocalBackend>(data, o);
  // The host moves into the gateway below, so this plain pointer is kept to install the sign-in
  // hook.
  LocalBackend* backend = owned.get();
  const std::string me = jstr(backend->local_session(), "user_id");
  backend->signed_in_user = [me] { return me; };

  Clock clock(data);
  World world(data, clock);
  world.set_my_user_id(me);
  Net net(sched, config, std::move(owned), &data);
  net.attach(&world, &clock);

  Flow flow;
  sched.spawn(play(&net, &world, &flow));
  // Up to five simulated seconds at 60 ticks a second, with no real waiting.
  for (double t = 0; t < 5 && !flow.done; t += 1.0 / 60) sched.tick(t);
  ASSERT_TRUE(flow.done) << flow.created.dump();

  const int64_t v0 = jint(jobj(jobj(flow.created, "state"), "world"), "state_version");
  ASSERT_TRUE(jbool(flow.acted, "ok")) << flow.acted.dump();
  // One accepted note raises the version by exactly one. The blank note sent after it is refused,
  // so the same number is expected again at the end.
  EXPECT_EQ(world.version(), v0 + 1);
  bool noted = false;
  for (const Json& e : world.feed()) noted = noted || jstr(e, "kind") == "note";
  EXPECT_TRUE(noted);
  EXPECT_TRUE(clock.has_offset());
  // Whole numbers arrive as integers, times stay reals.
  EXPECT_TRUE(jget(flow.acted, "version").is_number_integer());
  EXPECT_TRUE(jget(flow.acted, "server_time").is_number_float());

  EXPECT_EQ(jstr(flow.failed, "error"), "bad_note");
  EXPECT_EQ(world.version(), v0 + 1);
  EXPECT_TRUE(net.online());
}

}  // namespace
}  // namespace tw
