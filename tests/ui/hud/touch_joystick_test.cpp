#include "ui/hud/touch_joystick.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "ui/ui_fixture.hpp"

namespace tw {
namespace {

using uitest::UiTest;

class TouchJoystickTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    stick = add(std::make_unique<TouchJoystick>());
    stick->set_position(at);
    stick->moved.connect([this](Vec2 v) { sent.push_back(v); });
    h.step();
  }
  Vec2 centre() const { return at + TouchJoystick::CENTRE; }

  const Vec2 at{100, 200};
  TouchJoystick* stick = nullptr;
  std::vector<Vec2> sent;
};

TEST_F(TouchJoystickTest, TheVectorFollowsTheHeldFingerWithinTheRadiusAndTheDeadZone) {
  EXPECT_EQ(stick->size(), Vec2(110, 110));
  EXPECT_FLOAT_EQ(stick->modulate().a, 0.75f);
  struct Step {
    Vec2 offset;   // of the finger from the centre
    Vec2 vector;   // sent
    Vec2 knob;     // the knob's offset from the centre
  };
  const Step steps[] = {
      {{0, 0}, {0, 0}, {0, 0}},           // the press itself, at the centre
      {{17, 0}, {0.5f, 0}, {17, 0}},
      {{100, 0}, {1, 0}, {34, 0}},        // held to the rim
      {{6, 0}, {0, 0}, {6, 0}},           // inside the dead zone (6.12 px) the knob still moves
      {{0, -34}, {0, -1}, {0, -34}},
      {{30, 40}, {0.6f, 0.8f}, {20.4f, 27.2f}},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    const Step& s = steps[i];
    if (i == 0)
      h.touch_down(centre() + s.offset);
    else
      h.touch_move(centre() + s.offset);
    h.step();
    ASSERT_EQ(sent.size(), i + 1);
    EXPECT_NEAR(sent.back().x, s.vector.x, 1e-4) << i;
    EXPECT_NEAR(sent.back().y, s.vector.y, 1e-4) << i;
    EXPECT_NEAR(stick->knob_centre().x - TouchJoystick::CENTRE.x, s.knob.x, 1e-3) << i;
    EXPECT_NEAR(stick->knob_centre().y - TouchJoystick::CENTRE.y, s.knob.y, 1e-3) << i;
    EXPECT_TRUE(stick->is_active());
  }
  EXPECT_EQ(world->presses(), 0);
}

TEST_F(TouchJoystickTest, ASecondFingerChangesNothingAndLiftingTheHeldOneAlwaysSendsZero) {
  h.touch_down(centre() + Vec2{20, 0}, 0);
  h.step();
  const size_t before = sent.size();
  h.touch_down(centre() + Vec2{-20, 10}, 1);
  h.step();
  h.touch_move(centre() + Vec2{-30, 10}, 1);
  h.step();
  h.touch_up(centre() + Vec2{-30, 10}, 1);
  h.step();
  EXPECT_EQ(sent.size(), before);
  EXPECT_TRUE(stick->is_active());
  EXPECT_NEAR(stick->vector().x, 20.0f / 34.0f, 1e-4);

  // Lifted outside the stick, far away: still a stop.
  h.touch_move({600, 20}, 0);
  h.step();
  h.touch_up({600, 20}, 0);
  h.step();
  EXPECT_FALSE(stick->is_active());
  EXPECT_EQ(sent.back(), Vec2(0, 0));
  EXPECT_EQ(stick->knob_centre(), TouchJoystick::CENTRE);

  // Once free, the next finger takes it.
  h.touch_down(centre() + Vec2{0, 17}, 1);
  h.step();
  EXPECT_TRUE(stick->is_active());
  EXPECT_NEAR(sent.back().y, 0.5f, 1e-4);
}

}  // namespace
}  // namespace tw
