/*
 * Builds the date pickers and gender buttons and converts between their selection and a YYYY-MM-DD
 * text. The pickers and the gender string are the only state: birth_date reads the pickers,
 * set_birth_date moves them, and missing asks for the date before the gender. In date-only mode
 * the gender buttons are never made.
 */
#include "ui/profile_form.hpp"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "core/strings.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_theme.hpp"

namespace tw {

using namespace ui;

const char* const ProfileForm::MONTHS[12] = {"January", "February", "March",     "April",   "May",      "June",
                                             "July",    "August",   "September", "October", "November", "December"};

namespace {

int this_year() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  return parts.tm_year + 1900;
}

// Entry 0 is the placeholder and cannot be picked by the player. Real entries therefore start at
// 1, which makes the index of a day or month equal to its number.
std::unique_ptr<OptionButton> picker(const char* placeholder, float width) {
  auto p = std::make_unique<OptionButton>(placeholder);
  p->add_item(placeholder);
  p->set_item_disabled(0, true);
  p->select(0);
  p->set_custom_minimum_size({width, UITheme::TOUCH_MIN});
  return p;
}

// A whole number from the text, 0 when it is none.
long number(const std::string& s) {
  // Base 10 is fixed so that "08" is not taken for octal. When no digit is found, end stays at the
  // start of the text.
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  return end && end != s.c_str() ? v : 0;
}

}  // namespace

ProfileForm::ProfileForm(bool date_only, std::string gender, int current_year)
    : VBoxContainer("ProfileForm"), _date_only(date_only), _gender(std::move(gender)) {
  set_separation(6);
  add(UIKit::label("Date of birth", "SmallLabel"));
  auto* pickers = add(UIKit::hbox(6));
  _day = pickers->add(picker("Day", 96));
  for (int d = 1; d <= 31; ++d) _day->add_item(std::to_string(d));
  _month = pickers->add(picker("Month", 130));
  for (const char* m : MONTHS) _month->add_item(m);
  _year = pickers->add(picker("Year", 96));
  for (int y = current_year > 0 ? current_year : this_year(); y >= FIRST_YEAR; --y) _year->add_item(std::to_string(y));
  // Both button pointers stay null from here on, which is why show_gender tests them.
  if (_date_only) return;
  add(UIKit::label("I am", "SmallLabel"));
  auto* row = add(UIKit::hbox(8));
  _male = row->add(UIKit::button("Male", [this] { set_gender("male"); }, "", "happy"));
  _female = row->add(UIKit::button("Female", [this] { set_gender("female"); }, "", "happy"));
  for (Button* b : {_male, _female}) b->set_custom_minimum_size({120, UITheme::TOUCH_MIN});
  show_gender();
}

void ProfileForm::set_gender(const std::string& g) {
  _gender = g;
  show_gender();
}

void ProfileForm::show_gender() {
  if (_male) _male->set_theme_type_variation(_gender == "male" ? "PrimaryButton" : "");
  if (_female) _female->set_theme_type_variation(_gender == "female" ? "PrimaryButton" : "");
}

std::string ProfileForm::birth_date() const {
  if (_day->selected() <= 0 || _month->selected() <= 0 || _year->selected() <= 0) return "";
  // Day and month are indexes, but the year list counts down, so the year is taken from its text.
  // Year "1990" with month 3 and day 7 gives 1990-03-07.
  return fill("%s-%02d-%02d", {_year->item_text(_year->selected()), _month->selected(), _day->selected()});
}

void ProfileForm::set_birth_date(const std::string& text) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (;;) {
    const size_t dash = text.find('-', from);
    // Empty parts are kept: "1990--07" still has three parts, and its unreadable month becomes 0.
    parts.push_back(text.substr(from, dash == std::string::npos ? std::string::npos : dash - from));
    if (dash == std::string::npos) break;
    from = dash + 1;
  }
  if (parts.size() != 3) return;
  // 0 selects the placeholder again, while a number too high is held at the last entry, so month
  // 13 becomes December.
  _month->select(int(std::clamp(number(parts[1]), 0L, 12L)));
  _day->select(int(std::clamp(number(parts[2]), 0L, 31L)));
  // Starts behind the placeholder and compares as text, so the year must be written just as it is
  // listed.
  for (int i = 1; i < _year->item_count(); ++i)
    if (_year->item_text(i) == parts[0]) {
      _year->select(i);
      break;
    }
}

std::string ProfileForm::missing() const {
  if (birth_date().empty()) return NO_DATE_TEXT;
  if (!_date_only && _gender.empty()) return NO_GENDER_TEXT;
  return "";
}

}  // namespace tw
