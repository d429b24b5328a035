/*
 * Covers a signal whose slots may disconnect themselves or others, connect new ones, emit again or
 * destroy the signal while an emit is running. Connections are held as plain handles, as scoped
 * handles or in a ConnectionScope; the latter two disconnect when they are destroyed. Handles may
 * outlive the signal they came from.
 */
#include "core/signal.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tw {
namespace {

TEST(Signal, EmitsToEverySlotInConnectOrder) {
  Signal<int, const std::string&> sig;
  std::vector<std::string> seen;
  sig.connect([&](int n, const std::string& s) { seen.push_back("a" + std::to_string(n) + s); });
  sig.connect([&](int n, const std::string& s) { seen.push_back("b" + std::to_string(n) + s); });
  sig.emit(1, "x");
  EXPECT_EQ(seen, (std::vector<std::string>{"a1x", "b1x"}));
  EXPECT_EQ(sig.slot_count(), 2u);
}

TEST(Signal, DestroyedReceiverIsDisconnected) {
  Signal<int> sig;
  int total = 0;
  {
    ScopedConnection one = sig.connect([&](int n) { total += n; });
    ConnectionScope scope;
    sig.connect(scope, [&](int n) { total += 10 * n; });
    sig.emit(1);
    // 1 from the first slot plus 10 from the second; both holders then go out of scope.
    EXPECT_EQ(total, 11);
  }
  sig.emit(1);
  EXPECT_EQ(total, 11);
  EXPECT_TRUE(sig.empty());

  // A receiver object whose scope member dies with it.
  struct Receiver {
    int hits = 0;
    ConnectionScope conns;
  };
  auto r = std::make_unique<Receiver>();
  // The slot captures the bare pointer so that it does not own the receiver; only the receiver's
  // own scope keeps the call valid.
  Receiver* raw = r.get();
  sig.connect(r->conns, [raw](int) { ++raw->hits; });
  sig.emit(0);
  EXPECT_EQ(raw->hits, 1);
  r.reset();
  sig.emit(0);  // would touch freed memory if still connected
  EXPECT_TRUE(sig.empty());
}

TEST(Signal, DisconnectDuringEmit) {
  Signal<> sig;
  std::vector<int> order;
  // Declared ahead of the slots because these capture the handles by reference and use them once
  // they have been assigned.
  Connection self, later;
  self = sig.connect([&] {
    order.push_back(1);
    self.disconnect();
  });
  sig.connect([&] {
    order.push_back(2);
    later.disconnect();  // removes a slot that has not run yet in this emit
  });
  later = sig.connect([&] { order.push_back(3); });
  sig.connect([&] {
    order.push_back(4);
    sig.connect([&] { order.push_back(5); });  // joins from the next emit on
  });
  sig.emit();
  // Slot 1 runs and removes itself, slot 2 removes slot 3 before its turn, and slot 4 adds slot 5
  // too late for this round. The next emit therefore gives 2, 4, 5.
  EXPECT_EQ(order, (std::vector<int>{1, 2, 4}));
  EXPECT_FALSE(self.connected());
  EXPECT_FALSE(later.connected());
  order.clear();
  sig.emit();
  EXPECT_EQ(order, (std::vector<int>{2, 4, 5}));
}

TEST(Signal, NestedEmitAndOwnerDestroyedDuringEmit) {
  auto sig = std::make_unique<Signal<int>>();
  std::vector<int> seen;
  sig->connect([&](int n) {
    seen.push_back(n);
    if (n == 0) sig->emit(1);
  });
  sig->emit(0);
  EXPECT_EQ(seen, (std::vector<int>{0, 1}));

  seen.clear();
  Connection after;
  sig->connect([&](int n) {
    // Destroys the signal from inside its own emit, so emit must not touch the signal's members
    // once this slot returns.
    if (n == 7) sig.reset();
  });
  after = sig->connect([&](int n) { seen.push_back(100 + n); });
  sig->emit(7);
  EXPECT_EQ(seen, (std::vector<int>{7}));  // the slot after the destroying one never runs
  EXPECT_FALSE(after.connected());
  after.disconnect();  // harmless once the signal is gone
}

TEST(Signal, HandlesAreSafeAfterSignalDiesAndScopedMoves) {
  Connection c;
  ScopedConnection moved;
  int hits = 0;
  {
    Signal<> sig;
    c = sig.connect([&] { ++hits; });
    ScopedConnection a = sig.connect([&] { ++hits; });
    // Ownership passes to moved, which outlives the signal; its destructor then has nothing left
    // to disconnect.
    moved = std::move(a);
    sig.emit();
    EXPECT_EQ(hits, 2);
  }
  EXPECT_FALSE(c.connected());
  EXPECT_FALSE(moved.connected());
  c.disconnect();
}

}  // namespace
}  // namespace tw
