#pragma once
// A headless engine with a fresh program theme and fresh kit hooks for each test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/harness.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_theme.hpp"
#include "ui/widgets/containers.hpp"
#include "ui/widgets/widgets.hpp"

namespace tw::uitest {

// Records the pointer presses and keys that reach the world.
class WorldCatcher : public Node {
 public:
  WorldCatcher() : Node("World") {}
  std::vector<InputEvent::Type> seen;
  int presses() const {
    int n = 0;
    for (auto t : seen)
      if (t == InputEvent::Type::TouchDown) ++n;
    return n;
  }
  int keys() const {
    int n = 0;
    for (auto t : seen)
      if (t == InputEvent::Type::KeyDown) ++n;
    return n;
  }

 protected:
  void unhandled_input(const InputEvent& ev) override { seen.push_back(ev.type); }
};

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UITheme::set_texture_cache(nullptr);
    ui::Theme::set_project_default(UITheme::build(false));
    UIKit::set_services({});
    world = h.root()->make_child<WorldCatcher>();
  }
  void TearDown() override {
    ui::Theme::set_project_default(nullptr);
    UIKit::set_services({});
    UITheme::high_contrast = false;
  }
  template <class T>
  T* add(std::unique_ptr<T> c) {
    return h.root()->add(std::move(c));
  }
  // Centre of a control in window pixels (after a layout).
  Vec2 centre(ui::Control* c) {
    c->layout_now();
    return c->global_rect().center();
  }

  Harness h{{640, 360}};
  WorldCatcher* world = nullptr;
};

}  // namespace tw::uitest
