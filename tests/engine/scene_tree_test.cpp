/*
 * Pins down the order in which the scene tree does things: lifecycle callbacks, processing,
 * deferred calls, frees, timers and screen changes. Many tests hang Probe nodes in a tree, advance
 * it with step() and compare the probes' log and counters; run_process() and flush_frees() are
 * called separately where a test must look between two stages. Ownership travels in unique_ptr,
 * into add_child() and back out of remove_child(), while the raw pointers are borrowed. A Ref is
 * the way to ask whether a node still exists after it may have been freed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/harness.hpp"
#include "engine/scene/scene_tree.hpp"

namespace tw {
namespace {

// Records its callbacks into a shared log.
class Probe : public Node {
 public:
  Probe(std::string name, std::vector<std::string>* log) : Node(std::move(name)), _log(log) {}
  // name() still works here because the Node base is destroyed after this body has run.
  ~Probe() override { _log->push_back("free " + name()); }
  int processed = 0;
  int physics = 0;

 protected:
  void on_enter_tree() override { _log->push_back("enter " + name()); }
  void on_ready() override { _log->push_back("ready " + name()); }
  void on_exit_tree() override { _log->push_back("exit " + name()); }
  void process(double) override { ++processed; }
  void physics_process(double) override { ++physics; }

 private:
  std::vector<std::string>* _log;
};

TEST(SceneTree, EnterTopDownReadyBottomUpExitChildrenFirst) {
  std::vector<std::string> log;  // outlives the tree: probes log their own destruction
  SceneTree tree;
  auto a = std::make_unique<Probe>("A", &log);
  // A is not in a tree yet, so adding B logs nothing; the add_child() below brings in the whole
  // subtree and produces all four entries at once.
  a->make_child<Probe>("B", &log);
  Node* a_raw = tree.root()->add_child(std::move(a));
  EXPECT_EQ(log, (std::vector<std::string>{"enter A", "enter B", "ready B", "ready A"}));
  log.clear();
  // The returned pointer now owns A and B. Holding it keeps them alive, which is why the log shows
  // exits but no frees.
  auto detached = tree.root()->remove_child(a_raw);
  EXPECT_EQ(log, (std::vector<std::string>{"exit B", "exit A"}));
  log.clear();
  // Ready runs once only, even when the node comes back.
  tree.root()->add_child(std::move(detached));
  EXPECT_EQ(log, (std::vector<std::string>{"enter A", "enter B"}));
}

TEST(SceneTree, QueueFreeWaitsForTheEndOfTheFrameAndWeakHandlesNotice) {
  std::vector<std::string> log;  // outlives the tree: probes log their own destruction
  SceneTree tree;
  auto* a = tree.root()->make_child<Probe>("A", &log);
  auto* b = a->make_child<Probe>("B", &log);
  Ref<Probe> ra(a), rb(b);
  a->queue_free();
  a->queue_free();  // twice is once
  // B is queued in its own right and also dies with A, so the flush must not free it a second
  // time.
  b->queue_free();  // freed with its parent
  EXPECT_TRUE(ra.alive());
  EXPECT_TRUE(a->is_queued_for_deletion());
  tree.run_process(0.016);
  EXPECT_TRUE(ra.alive()) << "a queued node lives until the frees";
  log.clear();
  tree.flush_frees();
  EXPECT_FALSE(ra.alive());
  EXPECT_FALSE(rb.alive());
  EXPECT_EQ(ra.get(), nullptr);
  // Both freed exactly once.
  EXPECT_EQ(std::count(log.begin(), log.end(), "free A"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "free B"), 1);
  EXPECT_EQ(tree.root()->child_count(), 0u);
}

TEST(SceneTree, QueuedNodesDoNotProcessAndFreeingDuringProcessIsSafe) {
  std::vector<std::string> log;  // outlives the tree: probes log their own destruction
  SceneTree tree;
  auto* a = tree.root()->make_child<Probe>("A", &log);
  auto* b = tree.root()->make_child<Probe>("B", &log);
  Ref<Probe> rb(b);
  a->queue_free();
  tree.step(0.1);
  EXPECT_FALSE(rb->is_queued_for_deletion());
  EXPECT_EQ(rb->processed, 1);
  // Freed by a sibling's removal in the middle of a walk: the walk skips it.
  struct Killer : Node {
    // A Ref and not a raw pointer: once the victim is gone, get() gives null and later process
    // calls do nothing.
    Ref<Node> victim;
    void process(double) override {
      // remove_child() hands back ownership and the result is dropped, so the victim is destroyed
      // right here, while the tree is still walking its siblings.
      if (Node* v = victim.get()) v->parent()->remove_child(v);
    }
  };
  auto* k = tree.root()->make_child<Killer>();
  // Killer has to run before B. Placed after it, B would already have been visited and the walk
  // would not meet a freed node.
  tree.root()->move_child(k, 0);
  k->victim = Ref<Node>(b);
  tree.run_process(0.1);
  EXPECT_FALSE(rb.alive());
}

TEST(SceneTree, DeferredCallsRunInOrderAfterProcessAndSkipFreedNodes) {
  std::vector<std::string> log;  // outlives the tree: probes log their own destruction
  SceneTree tree;
  auto* a = tree.root()->make_child<Probe>("A", &log);
  log.clear();
  std::vector<int> order;
  // This call queues 3 while it runs, but the call that adds 2 is already waiting by then, so the
  // order is 1, 2, 3.
  tree.call_deferred([&] {
    order.push_back(1);
    tree.call_deferred([&] { order.push_back(3); });  // queued while flushing: same flush
  });
  a->call_deferred([&] { order.push_back(2); });
  auto* b = tree.root()->make_child<Probe>("B", &log);
  // A call deferred through a node is dropped if that node dies first, so 99 must not show up.
  b->call_deferred([&] { order.push_back(99); });
  b->queue_free();
  // reset() destroys B at once although it is also queued for freeing, so the later step must cope
  // with an entry whose node is gone.
  tree.root()->remove_child(b).reset();  // gone before the flush
  EXPECT_TRUE(order.empty());
  tree.step(0.016);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(SceneTree, PauseStopsPausableNodesButNotAlwaysOrWhenPaused) {
  std::vector<std::string> log;  // outlives the tree: probes log their own destruction
  SceneTree tree;
  // World and Child keep the default mode, which stops both process and physics_process under
  // pause.
  auto* world = tree.root()->make_child<Probe>("World", &log);
  auto* child = world->make_child<Probe>("Child", &log);
  auto* hud = tree.root()->make_child<Probe>("Toasts", &log);
  hud->set_process_mode(ProcessMode::Always);
  auto* menu = tree.root()->make_child<Probe>("PauseMenu", &log);
  menu->set_process_mode(ProcessMode::WhenPaused);
  auto* off = tree.root()->make_child<Probe>("Off", &log);
  off->set_process_mode(ProcessMode::Disabled);
  tree.set_paused(true);
  tree.step(1.0 / 60);
  EXPECT_EQ(world->processed, 0);
  EXPECT_EQ(child->processed, 0);
  EXPECT_EQ(world->physics, 0);
  EXPECT_EQ(hud->processed, 1);
  EXPECT_EQ(menu->processed, 1);
  EXPECT_EQ(off->processed, 0);
  tree.set_paused(false);
  tree.step(1.0 / 60);
  EXPECT_EQ(child->processed, 1);
  // Still 1 from the paused step: WhenPaused stops as soon as the pause ends.
  EXPECT_EQ(menu->processed, 1);
}

TEST(SceneTree, FixedStepsRunSixtyTimesASecondWhateverTheFrameRate) {
  struct Case {
    double dt;
    int frames;
  };
  // Each case adds up to one second. At 1/30 a frame owes two fixed steps, at 1/20 three, and at
  // 1/144 many frames owe none. Sums of such fractions can land a hair under a step boundary, and
  // the count must still be 60, not 59.
  for (Case c : {Case{1.0 / 60, 60}, Case{1.0 / 144, 144}, Case{1.0 / 30, 30}, Case{1.0 / 20, 20}}) {
    std::vector<std::string> log;
    SceneTree tree;
    auto* p = tree.root()->make_child<Probe>("P", &log);
    for (int i = 0; i < c.frames; ++i) tree.step(c.dt);
    EXPECT_EQ(p->physics, 60) << "dt " << c.dt;
    EXPECT_EQ(p->processed, c.frames);
  }
}

TEST(SceneTree, ALongStallRunsAtMostEightFixedStepsAndDropsTheRest) {
  std::vector<std::string> log;
  SceneTree tree;
  auto* p = tree.root()->make_child<Probe>("P", &log);
  // One second owes 60 fixed steps; 8 run and the other 52 are dropped. The next normal frame
  // therefore adds just one, giving 9.
  tree.step(1.0);
  EXPECT_EQ(p->physics, 8);
  tree.step(1.0 / 60);
  EXPECT_EQ(p->physics, 9) << "the stalled time is not paid back later";
}

TEST(SceneTree, GroupsInSceneOrderAndPathLookup) {
  SceneTree tree;
  auto* world = tree.root()->make_child<Node>("World");
  auto* area = world->make_child<Node>("Area");
  auto* b = area->make_child<Node>("Board");
  auto* p = world->make_child<Node>("Player");
  auto* a = area->make_child<Node>("Animal");
  // Joined in the order Player, Animal, Board, yet listed as Board, Animal, Player: the result
  // follows the tree depth first, not the order of joining.
  for (Node* n : {p, a, b}) n->add_to_group("interactable");
  EXPECT_EQ(tree.nodes_in_group("interactable"), (std::vector<Node*>{b, a, p}));
  p->remove_from_group("interactable");
  EXPECT_EQ(tree.first_node_in_group("interactable"), b);
  // A plain path starts at the node it is called on, ".." climbs to the parent, and a leading
  // slash starts from the top, where the first name is "root". A path that leads nowhere gives
  // null.
  EXPECT_EQ(tree.root()->get_node("World/Area/Animal"), a);
  EXPECT_EQ(a->get_node("../Board"), b);
  EXPECT_EQ(b->get_node("/root/World/Player"), p);
  EXPECT_EQ(b->get_node("/root/World/Nope"), nullptr);
  EXPECT_EQ(p->path(), "/root/World/Player");
  // Reparenting keeps groups and the tree membership.
  EXPECT_TRUE(b->reparent(world));
  EXPECT_EQ(b->parent(), world);
  EXPECT_TRUE(b->is_inside_tree());
  EXPECT_FALSE(world->reparent(area)) << "a node cannot move under its own child";
}

TEST(SceneTree, AddChildRefusesANodeThatHasAParent) {
  SceneTree tree;
  auto* a = tree.root()->make_child<Node>("A");
  auto* b = a->make_child<Node>("B");
  EXPECT_EQ(b->add_child(nullptr), nullptr);
  EXPECT_FALSE(b->reparent(b));
  // The refused self-move must leave B where it was, not detach it first.
  EXPECT_EQ(a->child_count(), 1u);
}

TEST(SceneTree, TimersFireOnceAndHonourPause) {
  SceneTree tree;
  int fired = 0, pausable = 0;
  auto t = tree.create_timer(0.5);
  t->timeout.connect([&] { ++fired; });
  // The second argument says whether the timer runs on while the tree is paused. It defaults to
  // true, as the first timer shows by firing during the pause.
  auto p = tree.create_timer(0.5, false);
  p->timeout.connect([&] { ++pausable; });
  tree.set_paused(true);
  // 29 frames are about 0.483 s, just short of 0.5. The 30th reaches it, and one more leaves room
  // for rounding.
  for (int i = 0; i < 29; ++i) tree.step(1.0 / 60);
  EXPECT_EQ(fired, 0);
  tree.step(1.0 / 60);
  tree.step(1.0 / 60);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(pausable, 0);
  tree.set_paused(false);
  // 40 frames are about 0.667 s, enough for the pausable timer, whose 0.5 s begin to count here.
  // The first timer must not fire again.
  for (int i = 0; i < 40; ++i) tree.step(1.0 / 60);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(pausable, 1);
}

TEST(SceneTree, ScreensChangeByNameAtTheEndOfTheFrame) {
  SceneTree tree;
  int made = 0;
  tree.register_screen("title", [&] {
    ++made;
    return std::make_unique<Node>("Title");
  });
  tree.register_screen("game", [] { return std::make_unique<Node>("Game"); });
  auto* fade = tree.root()->make_child<Node>("Fade");
  EXPECT_FALSE(tree.change_screen("nope"));
  EXPECT_TRUE(tree.change_screen("title"));
  // The request was accepted, but the screen is built during the next step, so there is none yet.
  EXPECT_EQ(tree.current_screen(), nullptr);
  tree.step(0.016);
  ASSERT_NE(tree.current_screen(), nullptr);
  EXPECT_EQ(tree.current_screen()->name(), "Title");
  // The first screen was added behind Fade. Moving it to the front lets the checks below tell
  // taking over the old index from simply being appended.
  tree.root()->move_child(tree.current_screen(), 0);
  Ref<Node> old(tree.current_screen());
  std::string changed;
  tree.screen_changed.connect([&](const std::string& n) { changed = n; });
  tree.change_screen("game");
  tree.step(0.016);
  EXPECT_FALSE(old.alive());
  EXPECT_EQ(changed, "game");
  EXPECT_EQ(tree.current_screen_name(), "game");
  // The new screen takes the old one's place, beneath the fade.
  EXPECT_EQ(tree.root()->child(0), tree.current_screen());
  EXPECT_EQ(tree.root()->child(1), fade);
  // The factory runs on a change to its screen, not on registration or on the change to "game".
  EXPECT_EQ(made, 1);
}

TEST(SceneTree, QueueFreeOutsideTheTreeHappensOnceInside) {
  SceneTree tree;
  auto n = std::make_unique<Node>("Loose");
  Ref<Node> r(n.get());
  // There is no tree to queue in yet, so the request has to stay with the node and take effect
  // after it is added.
  n->queue_free();
  tree.root()->add_child(std::move(n));
  EXPECT_TRUE(r.alive());
  tree.step(0.016);
  EXPECT_FALSE(r.alive());
}

TEST(Harness, FindsNodesByPathAndText) {
  Harness h;
  struct Text : Node {
    std::string t;
    explicit Text(std::string s) : Node("Label"), t(std::move(s)) {}
    std::string text() const override { return t; }
  };
  auto* panel = h.root()->make_child<Node>("Panel");
  auto* ok = panel->make_child<Text>("Buy seeds");
  panel->make_child<Text>("Cancel");
  EXPECT_EQ(h.find("Panel/Label"), ok);
  EXPECT_EQ(h.find_first_text("Buy seeds"), ok);
  // With true a part of the text is enough; by default the whole text must match, so the same
  // search finds nothing below.
  EXPECT_EQ(h.find_first_text("seeds", true), ok);
  EXPECT_EQ(h.find_first_text("seeds"), nullptr);
  // Every string contains the empty one, yet an empty search must find nothing.
  EXPECT_TRUE(h.find_by_text("").empty());
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

TEST(SceneTree, AddingAnAncestorUnderItsOwnDescendantIsRefusedWithoutFreeingAnything) {
  auto top = std::make_unique<Node>("Top");
  Node* mid = top->make_child<Node>("Mid");
  Node* leaf = mid->make_child<Node>("Leaf");
  Node* raw_top = top.get();
  // Accepting this would close a loop of owners. Destroying the refused argument would be as bad:
  // Top owns Leaf, the very node whose add_child() is running.
  EXPECT_EQ(leaf->add_child(std::move(top)), nullptr);
  // Nothing was destroyed; the subtree is intact.
  EXPECT_EQ(raw_top->find_child("Leaf"), leaf);
  EXPECT_EQ(leaf->child_count(), 0u);
  // The refusal leaves the subtree without an owner, so the test frees it; Mid and Leaf go with
  // Top.
  delete raw_top;
}

}  // namespace
}  // namespace tw
