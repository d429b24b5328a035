#pragma once
// GoogleTest fixture over ServerHarness: `h` is rebuilt for every test; `w1` is a two-member
// world of users "u1" (founder) and "u2", and "u3" is a user without a world.
#include <gtest/gtest.h>

#include "server_harness.hpp"

namespace tw::testing {

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.add_user("u1", "Ann");
    h.add_user("u2", "Bo");
    h.add_user("u3", "Cy");
    h.add_world("w1", {"u1", "u2"});
  }

  // Registers a handler under `name` on the live server.
  void on(const std::string& name, ActionHandler fn) { h.s().actions().on(name, std::move(fn)); }

  // Runs `fn` inside a fresh request on a copy of w1, the way a handler would see it.
  template <class Fn>
  Json in_request(Fn fn) {
    h.s().begin_request();
    Json w = h.world("w1");
    fn(h.s(), w);
    return w;
  }

  ServerHarness h;
};

}  // namespace tw::testing
