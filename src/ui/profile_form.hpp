#pragma once
// The date of birth (three pickers) and, unless in date-only mode, the gender (two buttons):
// asked on the about-you screen, in the password recovery and in the profile panel. The
// pickers do not check the calendar; the server refuses impossible dates.
#include <string>

#include "ui/widgets/containers.hpp"
#include "ui/widgets/widgets.hpp"

namespace tw {

class ProfileForm : public ui::VBoxContainer {
 public:
  static const char* const MONTHS[12];
  static constexpr int FIRST_YEAR = 1900;
  static constexpr const char* NO_DATE_TEXT = "Please choose your date of birth.";
  static constexpr const char* NO_GENDER_TEXT = "Please choose male or female.";

  // current_year 0: this year by the system clock (the year picker counts down from it).
  explicit ProfileForm(bool date_only = false, std::string gender = "", int current_year = 0);

  bool date_only() const { return _date_only; }
  // "male", "female" or "" for none chosen.
  const std::string& gender() const { return _gender; }
  void set_gender(const std::string& g);

  // "" while a picker shows its placeholder, else YYYY-MM-DD.
  std::string birth_date() const;
  // From YYYY-MM-DD; a text without three parts does nothing, a year not in the list leaves
  // the year picker as it was.
  void set_birth_date(const std::string& text);
  // The first missing answer as a player text, or "".
  std::string missing() const;

  ui::OptionButton* day_picker() const { return _day; }
  ui::OptionButton* month_picker() const { return _month; }
  ui::OptionButton* year_picker() const { return _year; }
  ui::Button* male_button() const { return _male; }
  ui::Button* female_button() const { return _female; }

 private:
  void show_gender();

  bool _date_only;
  std::string _gender;
  ui::OptionButton* _day = nullptr;
  ui::OptionButton* _month = nullptr;
  ui::OptionButton* _year = nullptr;
  ui::Button* _male = nullptr;
  ui::Button* _female = nullptr;
};

}  // namespace tw
