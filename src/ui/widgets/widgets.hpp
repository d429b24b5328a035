#pragma once
// The widgets: label, button, picture, colour box, progress bar, slider, switch, one-line
// and multi-line text fields, option picker and tabs, with the containers they sit in and
// the interface state of a tree.
#include "ui/widgets/button.hpp"
#include "ui/widgets/color_rect.hpp"
#include "ui/widgets/containers.hpp"
#include "ui/widgets/control.hpp"
#include "ui/widgets/gui_context.hpp"
#include "ui/widgets/label.hpp"
#include "ui/widgets/line_edit.hpp"
#include "ui/widgets/option_button.hpp"
#include "ui/widgets/progress_bar.hpp"
#include "ui/widgets/slider.hpp"
#include "ui/widgets/switch.hpp"
#include "ui/widgets/tab_bar.hpp"
#include "ui/widgets/tab_container.hpp"
#include "ui/widgets/text_edit.hpp"
#include "ui/widgets/text_field.hpp"
#include "ui/widgets/texture_rect.hpp"
