/*
 * A container that fills rows of a fixed column count, with one measuring step behind both its
 * minimum size and its placement.
 */
#pragma once
// Children in rows of a fixed number of columns.
#include <string>
#include <vector>

#include "ui/widgets/container.hpp"

namespace tw::ui {

class GridContainer : public Container {
 public:
  explicit GridContainer(int columns = 1, std::string name = "Grid") : Container(std::move(name)) { set_columns(columns); }
  const char* theme_type() const override { return "GridContainer"; }
  int columns() const { return _columns; }
  void set_columns(int c) {
    // Kept at 1 or more because child indexes are divided by the column count.
    _columns = c < 1 ? 1 : c;
    update_minimum_size();
  }
  // Constants "h_separation" and "v_separation".
  void set_separation(int h, int v) {
    add_theme_constant_override("h_separation", h);
    add_theme_constant_override("v_separation", v);
  }
  Vec2 get_minimum_size() const override;

 protected:
  void arrange() override;

 private:
  // One entry per column or row in use; colx and rowx are true where at least one child has the
  // expand flag.
  struct Measure {
    std::vector<float> colw, rowh;
    std::vector<bool> colx, rowx;
  };
  Measure measure() const;
  int _columns = 1;
};

}  // namespace tw::ui
