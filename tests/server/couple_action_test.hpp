#pragma once
// A base for action tests on one couple's world: users "u1" (founder) and "u2" in world
// "w1", over the game data a test file builds, with helpers that expect success or an
// exact refusal that leaves the world untouched.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "server_harness.hpp"

namespace tw::testing {

class CoupleActionTest : public ::testing::Test {
 public:
  explicit CoupleActionTest(const std::map<std::string, Json>& docs) : h(docs) {
    h.add_user("u1", "Ann");
    h.add_user("u2", "Bo");
    h.add_world("w1", {"u1", "u2"});
  }

  Json& w() { return h.world(); }
  Json& inv() { return w()["inventory"]; }

  Json ok(const std::string& user, const std::string& action, const Json& payload) {
    Json r = h.act(user, action, payload);
    EXPECT_TRUE(r["ok"].get<bool>()) << action << " " << payload.dump() << " -> " << r.dump();
    return r;
  }
  void refused(const std::string& action, const Json& payload, const std::string& code,
               const Json& detail = Json(), const std::string& user = "u1") {
    Json before = w();
    Json r = h.act(user, action, payload);
    EXPECT_FALSE(r["ok"].get<bool>()) << action << " " << payload.dump();
    EXPECT_EQ(r["error"], code) << action << " " << payload.dump();
    EXPECT_EQ(r["detail"], detail) << action << " " << payload.dump();
    EXPECT_EQ(w(), before) << payload.dump();
  }

  ServerHarness h;
};

}  // namespace tw::testing
