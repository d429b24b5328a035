#pragma once
// Containers: they size and place their children from the children's minimum sizes and size
// flags. Boxes, grid, flow, centre, margins, panel container, panel, vertical scroller, and
// the scaled interface root.
#include "ui/widgets/box_container.hpp"
#include "ui/widgets/center_container.hpp"
#include "ui/widgets/container.hpp"
#include "ui/widgets/flow_container.hpp"
#include "ui/widgets/grid_container.hpp"
#include "ui/widgets/hbox_container.hpp"
#include "ui/widgets/margin_container.hpp"
#include "ui/widgets/panel.hpp"
#include "ui/widgets/panel_container.hpp"
#include "ui/widgets/scaled_root.hpp"
#include "ui/widgets/scroll_container.hpp"
#include "ui/widgets/vbox_container.hpp"
