// Layout of controls and containers: minimum sizes, expand and fill, alignment, wrapping,
// anchors and the scaled root.
#include <memory>

#include "core/game_data.hpp"
#include "ui_fixture.hpp"

namespace tw::uitest {
namespace {

using namespace ui;

// Adds a bare control with the given minimum and layout flags. The parent owns it and the returned
// pointer is for checking its place. The ratio matters only together with an expand flag.
Control* block(Control* parent, Vec2 min, uint8_t hflags = SizeFill, uint8_t vflags = SizeFill, float ratio = 1) {
  auto* c = parent->make_child<Control>("Block");
  c->set_custom_minimum_size(min);
  c->set_h_size_flags(hflags);
  c->set_v_size_flags(vflags);
  c->set_stretch_ratio(ratio);
  return c;
}

// One row to lay out: the box's width, gap and alignment, what each child asks for, and where each
// should end up. kids and want go in the same order and must have the same length; what is printed
// when a check fails.
struct BoxCase {
  const char* what;
  float width;
  int sep;
  BoxAlign align;
  std::vector<std::tuple<float, uint8_t, float>> kids;  // min width, flags, ratio
  std::vector<std::pair<float, float>> want;             // x, width
};

class BoxLayout : public UiTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(BoxLayout, PlacesChildrenAlongTheRow) {
  const BoxCase& bc = GetParam();
  auto* box = add(std::make_unique<HBoxContainer>());
  box->set_separation(bc.sep);
  box->set_alignment(bc.align);
  std::vector<Control*> kids;
  // Every child asks for a height of 10 in a box 30 high, so the height check below shows that
  // they are stretched across the row.
  for (auto& [w, flags, ratio] : bc.kids) kids.push_back(block(box, {w, 10}, flags, SizeFill, ratio));
  box->set_size({bc.width, 30});
  box->layout_now();
  // Stops the test here on a mismatch, as the loop indexes want by the number of children.
  ASSERT_EQ(kids.size(), bc.want.size());
  for (size_t i = 0; i < kids.size(); ++i) {
    EXPECT_FLOAT_EQ(kids[i]->position().x, bc.want[i].first) << bc.what << " child " << i;
    EXPECT_FLOAT_EQ(kids[i]->size().x, bc.want[i].second) << bc.what << " child " << i;
    EXPECT_FLOAT_EQ(kids[i]->size().y, 30) << bc.what << " fills the cross axis";
  }
}

// Minimums lie within an expander's share, not on top of it: 200 - 50 leaves 150, so 75 each,
// whatever their minimums of 20 and 30. A minimum above the share wins: of 100, the equal share is
// 50, the first keeps its 80 and the other gets 20. Gaps come off first: 106 - 6 gives 50 each.
// Ratios 1 and 3 split 100 into 25 and 75. Centred children of 20 and 40 leave 140, half of it in
// front, so they start at 70.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoxLayout,
    ::testing::Values(
        BoxCase{"minimums from the start", 200, 6, BoxAlign::Begin, {{20, SizeFill, 1}, {30, SizeFill, 1}}, {{0, 20}, {26, 30}}},
        BoxCase{"centred without expanders", 200, 0, BoxAlign::Center, {{20, SizeFill, 1}, {40, SizeFill, 1}}, {{70, 20}, {90, 40}}},
        BoxCase{"at the end", 100, 0, BoxAlign::End, {{20, SizeFill, 1}}, {{80, 20}}},
        BoxCase{"two expanders share the spare room", 200, 0, BoxAlign::Begin,
                {{50, SizeFill, 1}, {20, SizeExpandFill, 1}, {30, SizeExpandFill, 1}}, {{0, 50}, {50, 75}, {125, 75}}},
        BoxCase{"an expander keeps its minimum when its share is smaller", 100, 0, BoxAlign::Begin,
                {{80, SizeExpandFill, 1}, {0, SizeExpandFill, 1}}, {{0, 80}, {80, 20}}},
        BoxCase{"stretch ratios", 100, 0, BoxAlign::Begin, {{0, SizeExpandFill, 1}, {0, SizeExpandFill, 3}}, {{0, 25}, {25, 75}}},
        BoxCase{"separation counts between expanders", 106, 6, BoxAlign::Begin,
                {{0, SizeExpandFill, 1}, {0, SizeExpandFill, 1}}, {{0, 50}, {56, 50}}},
        BoxCase{"a box narrower than its children overflows, never squeezes", 30, 0, BoxAlign::Begin,
                {{20, SizeFill, 1}, {20, SizeExpandFill, 1}}, {{0, 20}, {20, 20}}}));

TEST_F(UiTest, BoxMinimumSumsChildrenAndSkipsHiddenOnes) {
  auto* box = add(std::make_unique<VBoxContainer>());
  box->set_separation(6);
  block(box, {10, 20});
  auto* hidden = block(box, {50, 50});
  block(box, {30, 10});
  hidden->hide();
  // Width is the widest visible child, height is 20 + 10 plus one gap of 6. The hidden child adds
  // neither its size nor a gap.
  EXPECT_EQ(box->combined_minimum_size(), Vec2(30, 36));
  // Shown again through the base class: the next layout notices.
  static_cast<CanvasItem*>(hidden)->set_visible(true);
  h.step();
  // With all three shown the height is 20 + 50 + 10 plus two gaps of 6, which makes 92.
  EXPECT_EQ(box->combined_minimum_size(), Vec2(50, 92));
  // No size was ever set on the box; it grows because its minimum did.
  EXPECT_FLOAT_EQ(box->size().y, 92);
}

TEST_F(UiTest, CrossAxisShrinkFlagsKeepTheMinimum) {
  auto* box = add(std::make_unique<VBoxContainer>());
  auto* centre = block(box, {20, 10}, SizeShrinkCenter);
  auto* end = block(box, {20, 10}, SizeShrinkEnd);
  auto* begin = block(box, {20, 10}, SizeShrinkBegin);
  box->set_size({100, 0});
  box->layout_now();
  // Each child keeps its width of 20 in the 100 px column: centred at (100 - 20) / 2 = 40, at the
  // end at 80, at the beginning at 0. They stack 10 px apart, as a plain box has no gap.
  EXPECT_EQ(centre->rect(), Rect2(40, 0, 20, 10));
  EXPECT_EQ(end->rect(), Rect2(80, 10, 20, 10));
  EXPECT_EQ(begin->rect(), Rect2(0, 20, 20, 10));
}

TEST_F(UiTest, GridColumnsTakeTheWidestCellAndExpandingColumnsShareTheRest) {
  auto* grid = add(std::make_unique<GridContainer>(3));
  grid->set_separation(4, 2);
  Control* cells[5];
  float widths[5] = {10, 30, 20, 40, 5};
  // Cells fill row by row: 0 to 2 make the first row, 3 and 4 the second. Heights run from 10 to
  // 14, so the last cell of each row sets its height.
  for (int i = 0; i < 5; ++i) cells[i] = block(grid, {widths[i], float(10 + i)});
  // Columns: max(10,40)=40, max(30,5)=30, 20; rows: 12, 14.
  EXPECT_EQ(grid->combined_minimum_size(), Vec2(40 + 30 + 20 + 8, 12 + 14 + 2));
  grid->layout_now();
  // The second column starts at 40 + 4 and the second row at 12 + 2. Cell 4 asks for a width of
  // only 5 but fills its column's 30.
  EXPECT_EQ(cells[1]->rect(), Rect2(44, 0, 30, 12));
  EXPECT_EQ(cells[4]->rect(), Rect2(44, 14, 30, 14));
  // One expanding cell makes its whole column expand. That column gets all the spare width, 122 of
  // the 200, while the others stay at their widest cell.
  cells[2]->set_h_size_flags(SizeExpandFill);
  grid->set_size({200, 28});
  grid->layout_now();
  EXPECT_FLOAT_EQ(cells[2]->size().x, 200 - 40 - 30 - 8);
  EXPECT_FLOAT_EQ(cells[0]->size().x, 40);
}

// A flow's height depends on the width it is given, which is known only once the box around it has
// been laid out. One step must still be enough for the flow and the box to agree.
TEST_F(UiTest, FlowWrapsToNewLinesAndReportsTheHeightItNeeds) {
  auto* box = add(std::make_unique<VBoxContainer>());
  auto* flow = box->make_child<FlowContainer>();
  flow->set_separation(4, 2);
  for (int i = 0; i < 5; ++i) block(flow, {40, 10});
  box->set_size({100, 0});
  h.step();
  // 40 + 4 + 40 = 84 fits; the third starts a line: three lines.
  EXPECT_EQ(flow->line_count(), 3);
  EXPECT_FLOAT_EQ(flow->size().y, 10 * 3 + 2 * 2);
  // The box was given a height of 0 and still ends at 34, following the need its child reports.
  EXPECT_FLOAT_EQ(box->size().y, 34);
  auto kids = flow->control_children();
  // Lines hold two, two and one children. The third starts the second line at y 10 + 2, the fourth
  // stands beside it at x 40 + 4.
  EXPECT_EQ(kids[2]->position(), Vec2(0, 12));
  EXPECT_EQ(kids[3]->position(), Vec2(44, 12));
}

TEST_F(UiTest, CentreAndPanelContainers) {
  auto* centre = add(std::make_unique<CenterContainer>());
  auto* inner = block(centre, {20, 10});
  centre->set_size({100, 50});
  centre->layout_now();
  // Half the spare room on each side: (100 - 20) / 2 = 40 and (50 - 10) / 2 = 20, with the child
  // left at its minimum.
  EXPECT_EQ(inner->rect(), Rect2(40, 20, 20, 10));

  auto* panel = add(UIKit::panel());
  auto* child = block(panel, {30, 20});
  // The plain panel box keeps 10 px inside each edge.
  EXPECT_EQ(panel->combined_minimum_size(), Vec2(50, 40));
  panel->layout_now();
  EXPECT_EQ(child->rect(), Rect2(10, 10, 30, 20));
}

TEST_F(UiTest, WrapLabelGrowsTallerInANarrowColumnAndSettlesInOneFrame) {
  auto* col = add(UIKit::vbox(6));
  auto* label = col->add(UIKit::wrap_label("one two three four five six", "", 60));
  auto* below = block(col, {10, 10});
  col->set_size({120, 0});
  // A single step has to settle the width, the line breaks that follow from it, the label's new
  // height and the place of the block below.
  h.step();
  int lh = label->measure_font().line_height(UITheme::FONT_BODY);
  size_t lines = label->lines().size();
  EXPECT_GT(lines, 1u);
  EXPECT_FLOAT_EQ(label->size().x, 120);
  // The height is exactly the number of lines times the line height, with no padding, so the block
  // below starts one 6 px gap after it.
  EXPECT_FLOAT_EQ(label->size().y, float(lh) * float(lines));
  EXPECT_FLOAT_EQ(below->position().y, label->size().y + 6);
  // Wider column, fewer lines: the layout follows without another request.
  col->set_size({600, 0});
  h.step();
  EXPECT_EQ(label->lines().size(), 1u);
  EXPECT_FLOAT_EQ(below->position().y, float(lh) + 6);
}

TEST_F(UiTest, LabelMinimumFollowsTextAndVariation) {
  auto* body = add(UIKit::label("Hello"));
  auto* small = add(UIKit::label("Hello", "SmallLabel"));
  auto* title = add(UIKit::label("Hello", "TitleLabel"));
  // All three labels are checked against this one font; the variations change its size: 16 for the
  // body, 12 for small and 24 for the title.
  const BitmapFont& f = body->measure_font();
  EXPECT_EQ(body->combined_minimum_size(), f.measure("Hello", 16));
  EXPECT_EQ(small->theme_font_size(), 12);
  EXPECT_EQ(title->theme_font_size(), 24);
  EXPECT_EQ(title->combined_minimum_size(), f.measure("Hello", 24));
  // An empty label still holds one line, so rows do not jump when text arrives.
  body->set_text("");
  EXPECT_FLOAT_EQ(body->combined_minimum_size().y, float(f.line_height(16)));
}

TEST_F(UiTest, ThemeChangesRemeasureLiveControls) {
  auto* row = add(UIKit::hbox());
  auto* label = row->add(UIKit::label("Hello"));
  h.step();
  float before = label->size().x;
  // Changes the shared default theme while the label is live, without touching the label itself.
  // 48 is three times the body size, so the new width clears the factor of 1.5 easily.
  Theme::project_default()->set_font_size("Label", "font_size", 48);
  h.step();
  EXPECT_GT(label->size().x, before * 1.5f);
  // The row has to follow its only child, so the new measurement must travel up to the parent as
  // well.
  EXPECT_FLOAT_EQ(row->size().x, label->size().x);
}

TEST_F(UiTest, NonFiniteGeometryIsIgnored) {
  auto* c = add(std::make_unique<Control>());
  c->set_position({5, 6});
  // One bad component rejects the whole position: it stays at (5, 6), and the valid y of 1 is not
  // taken either.
  c->set_position({std::nanf(""), 1});
  c->set_size({INFINITY, 10});
  // Minimum sizes go by another rule: the bad component becomes 0 and the good one is kept, giving
  // (0, 12).
  c->set_custom_minimum_size({std::nanf(""), 12});
  h.step();
  EXPECT_EQ(c->position(), Vec2(5, 6));
  EXPECT_EQ(c->custom_minimum_size(), Vec2(0, 12));
  EXPECT_TRUE(std::isfinite(c->size().x));
}

TEST_F(UiTest, ValuesStayInRangeAndEmptyRangesDivideByNothing) {
  // The bar and the slider below live on the stack outside the tree; their range rules need
  // neither a parent nor a layout.
  ProgressBar bar;
  bar.set_range(0, 100);
  bar.set_value(150);
  EXPECT_DOUBLE_EQ(bar.value(), 100);
  EXPECT_DOUBLE_EQ(bar.ratio(), 1.0);
  // NaN compares false with everything and could slip through a plain clamp. It is ignored, and
  // the last value of 100 stays.
  bar.set_value(std::nan(""));
  EXPECT_DOUBLE_EQ(bar.value(), 100);
  // An empty range would make the ratio 0 / 0; it is defined as 0 instead.
  bar.set_range(5, 5);
  EXPECT_DOUBLE_EQ(bar.ratio(), 0.0);
  bar.set_range(10, 0);  // upside down: still no division by a negative span
  EXPECT_DOUBLE_EQ(bar.ratio(), 0.0);

  Slider s;
  s.set_range(0, 1, 0);  // no step: any value in range
  s.set_value(0.333);
  EXPECT_DOUBLE_EQ(s.value(), 0.333);
  // With both ends at 2 every value becomes 2, whether it is set directly or worked out by
  // value_at().
  s.set_range(2, 2, 0.05);
  s.set_value(7);
  EXPECT_DOUBLE_EQ(s.value(), 2);
  EXPECT_DOUBLE_EQ(s.value_at(100), 2);
}

TEST_F(UiTest, AnchorsFollowTheViewport) {
  auto* full = add(std::make_unique<Control>("Full"));
  full->set_anchors_preset(LayoutPreset::FullRect);
  auto* corner = full->make_child<Control>("Corner");
  corner->set_custom_minimum_size({40, 20});
  // The 8 is the margin to the corner: a control of 40 by 20 starts 48 from the right and 28 from
  // the bottom.
  corner->set_anchors_and_offsets_preset(LayoutPreset::BottomRight, 8);
  auto* mid = full->make_child<Control>("Mid");
  mid->set_custom_minimum_size({100, 50});
  // Centred in 640 by 360 with its size of 100 by 50: (640 - 100) / 2 = 270 and (360 - 50) / 2 =
  // 155.
  mid->set_anchors_and_offsets_preset(LayoutPreset::Center);
  h.step();
  EXPECT_EQ(full->rect(), Rect2(0, 0, 640, 360));
  EXPECT_EQ(corner->rect(), Rect2(640 - 48, 360 - 28, 40, 20));
  EXPECT_EQ(mid->rect(), Rect2(270, 155, 100, 50));
  // The presets are not applied again. Anchors alone must move the corner and the middle, the
  // latter to (800 - 100) / 2 = 350 and (600 - 50) / 2 = 275.
  h.send(InputEvent::resize({800, 600}));
  h.step();
  EXPECT_EQ(full->size(), Vec2(800, 600));
  EXPECT_EQ(corner->rect(), Rect2(800 - 48, 600 - 28, 40, 20));
  EXPECT_EQ(mid->rect(), Rect2(350, 275, 100, 50));
}

TEST_F(UiTest, SizeNeverDropsBelowTheMinimum) {
  auto* b = add(UIKit::button("Press"));
  b->set_size({10, 10});
  // Checked with no step in between: a size that is too small is raised already when it is set.
  EXPECT_GE(b->size().x, UITheme::TOUCH_MIN);
  EXPECT_GE(b->size().y, UITheme::TOUCH_MIN);
}

// The scale asked for and the one the root should really use after clamping.
struct ScaleCase {
  double setting;
  double applied;
};
class ScaledRootLayout : public UiTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(ScaledRootLayout, ClampsAndDividesTheViewport) {
  auto* root = add(UIKit::scaled_root(GetParam().setting));
  auto* corner = root->make_child<Control>();
  corner->set_custom_minimum_size({10, 10});
  corner->set_anchors_and_offsets_preset(LayoutPreset::BottomRight);
  h.step();
  float s = float(GetParam().applied);
  EXPECT_DOUBLE_EQ(root->ui_scale(), GetParam().applied);
  EXPECT_EQ(root->scale(), Vec2(s, s));
  // The root's own size is the window divided by the scale, so that scaling it up fills the window
  // exactly: at 1.4 it is about 457.1 wide, and 457.1 times 1.4 is 640 again.
  EXPECT_NEAR(root->size().x, 640 / s, 1e-3);
  EXPECT_NEAR(root->size().y, 360 / s, 1e-3);
  // The scaled corner lands on the window's corner.
  Rect2 g = corner->global_rect();
  EXPECT_NEAR(g.end().x, 640, 0.01);
  EXPECT_NEAR(g.end().y, 360, 0.01);
}

// Settings are held between 0.85 and 1.4, so 2.0 becomes 1.4 and 0.5 becomes 0.85. NaN has no
// nearest limit and falls back to 1.0.
INSTANTIATE_TEST_SUITE_P(Cases, ScaledRootLayout,
                         ::testing::Values(ScaleCase{1.0, 1.0}, ScaleCase{2.0, 1.4}, ScaleCase{0.5, 0.85},
                                           ScaleCase{1.2, 1.2}, ScaleCase{std::nan(""), 1.0}));

TEST_F(UiTest, ScrollerTakesTheWidthAndClampsItsOffset) {
  auto content = std::make_unique<VBoxContainer>();
  for (int i = 0; i < 10; ++i) block(content.get(), {50, 40});
  auto* sc = add(UIKit::scroll(std::move(content)));
  sc->set_size({200, 100});
  sc->layout_now();
  Control* c = sc->content();
  EXPECT_FLOAT_EQ(c->size().y, 10 * 40);  // a plain box has no separation
  // The content gets the scroller's width less the bar, not its own minimum of 50.
  EXPECT_FLOAT_EQ(c->size().x, 200 - ScrollContainer::kBarWidth);
  // 400 of content in a view of 100 leaves 300 to scroll.
  EXPECT_FLOAT_EQ(sc->max_scroll(), c->size().y - 100);
  sc->set_scroll(1e6f);
  sc->layout_now();
  EXPECT_FLOAT_EQ(sc->scroll(), sc->max_scroll());
  // Scrolling moves the content up, so its y is the offset with the sign turned.
  EXPECT_FLOAT_EQ(c->position().y, -sc->max_scroll());
  sc->set_scroll(-50);
  EXPECT_FLOAT_EQ(sc->scroll(), 0);
  // Only the width is asked of the parent: the height scrolls.
  EXPECT_FLOAT_EQ(sc->combined_minimum_size().y, 0);
}

TEST_F(UiTest, ClearingAScrollerOrTabsKeepsThemWorking) {
  auto* sc = add(UIKit::scroll(UIKit::vbox()));
  sc->set_size({200, 100});
  auto* tabs = add(std::make_unique<TabContainer>());
  tabs->make_child<Control>("One");
  h.step();
  // Clearing takes out what was put in, but the parts these controls rely on, such as the tab bar,
  // must survive so that new children can be added later.
  UIKit::clear(sc);
  UIKit::clear(tabs);
  h.step();
  // Depth 0 after a frame means that each scissor push met its pop, even with nothing left inside
  // the scroller.
  EXPECT_EQ(h.engine().draw_list().scissor_depth(), 0);
  auto col = UIKit::vbox();
  for (int i = 0; i < 6; ++i) block(col.get(), {50, 40});
  sc->add(std::move(col));
  tabs->make_child<Control>("Two");
  tabs->make_child<Control>("Three");
  h.step();
  EXPECT_EQ(h.engine().draw_list().scissor_depth(), 0);
  // Six blocks of 40 make at least 240, more than the view of 100, so the new column is taken as
  // content and can scroll.
  EXPECT_GT(sc->max_scroll(), 0.0f);
  // Just the two new pages count; "One" left its tab behind neither in the number nor in the
  // titles.
  EXPECT_EQ(tabs->tab_bar()->tab_count(), 2);
  EXPECT_EQ(tabs->tab_bar()->tab_title(0), "Two");
  // Still clipped: a push and its pop around the content.
  int pushes = 0;
  for (const auto& cmd : h.engine().draw_list().commands())
    if (cmd.kind == gfx::DrawCmd::Kind::Scissor && cmd.scissor.enabled) ++pushes;
  EXPECT_GE(pushes, 1);
}

TEST_F(UiTest, ItemSlotPlacesIconAndCount) {
  auto* slot = add(UIKit::item_slot("tomato", 0, 40));
  slot->layout_now();
  EXPECT_EQ(slot->size(), Vec2(40, 40));
  auto* area = slot->find_child("Area", false);
  ASSERT_NE(area, nullptr);
  auto* a = static_cast<Control*>(area);
  // The area is inset by 4 on each side of the 40 px slot, and the icon by another 2 within it,
  // which leaves 28.
  EXPECT_EQ(a->rect(), Rect2(4, 4, 32, 32));
  auto* count = dynamic_cast<Label*>(slot->find_child("Count"));
  ASSERT_NE(count, nullptr);
  // A count of 0 is shown as "0"; it is leaving the count out, as for the plain slot further down,
  // that gives no label.
  EXPECT_EQ(count->text(), "0");
  // The count hangs over the 32 px area a little, by 2 to the right and 3 at the bottom.
  EXPECT_FLOAT_EQ(count->rect().end().x, 32 + 2);
  EXPECT_FLOAT_EQ(count->rect().end().y, 32 + 3);
  EXPECT_EQ(count->theme_color("font_color"), UITheme::INK);
  EXPECT_EQ(count->theme_constant("outline_size"), 4);
  auto* pic = dynamic_cast<TextureRect*>(a->find_child("Icon", false));
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(pic->rect(), Rect2(2, 2, 28, 28));
  // The parts inside ignore the mouse so that hovers and presses land on the slot itself, which
  // carries the tooltip.
  for (Node* n : {static_cast<Node*>(a), static_cast<Node*>(pic), static_cast<Node*>(count)})
    EXPECT_EQ(static_cast<Control*>(n)->mouse_filter(), MouseFilter::Ignore);

  auto* plain = add(UIKit::item_slot("tomato"));
  EXPECT_EQ(plain->find_child("Count"), nullptr);

  // The tooltip names the item through the game data.
  GameData data;
  UIKit::Services s;
  s.data = &data;
  UIKit::set_services(s);
  // The slot is made after the services are set, as the readable name comes from the game data
  // rather than from the id.
  EXPECT_EQ(UIKit::item_slot("fruit_tree")->tooltip(), "Fruit Tree");
}

}  // namespace
}  // namespace tw::uitest
