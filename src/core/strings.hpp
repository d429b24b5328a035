#pragma once
// Plain text helpers: ASCII keys, headers, e-mail addresses and settings lines, where only
// ASCII letters and white space matter; and the one fill function for the system's texts.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <type_traits>

namespace tw {

// ASCII letters lowered; every other byte kept.
std::string ascii_lower(std::string s);
std::string ascii_upper(std::string s);
// Leading and trailing bytes from `chars` (ASCII white space by default) removed.
std::string ascii_trim(const std::string& s, const char* chars = " \t\n\v\f\r");
// A URI component or path segment percent-encoded: every byte but ASCII letters, digits and
// "-._~" becomes "%XX" (upper-case hex).
std::string percent_encode(const std::string& s);

// One value for fill: a text or a whole number.
struct FillArg {
  FillArg(const std::string& s) : text(s), is_text(true) {}
  FillArg(const char* s) : text(s ? s : ""), is_text(true) {}
  template <class T, std::enable_if_t<std::is_arithmetic_v<T>, int> = 0>
  FillArg(T v) : number(to_int(v)) {}

  std::string text;
  int64_t number = 0;
  bool is_text = false;

 private:
  template <class T>
  static int64_t to_int(T v) {
    if constexpr (std::is_floating_point_v<T>) {
      if (!(v == v)) return 0;
      if (v >= 9.2e18) return INT64_MAX;
      if (v <= -9.2e18) return INT64_MIN;
    } else if constexpr (std::is_unsigned_v<T>) {
      if (uint64_t(v) > uint64_t(INT64_MAX)) return INT64_MAX;
    }
    return static_cast<int64_t>(v);  // whole numbers by truncation toward zero
  }
};

// The system's texts with their values: "%s" a text, "%d" a whole number, "%0Nd" one padded
// with zeros to N digits, "%%" a percent sign. Values are only ever values: a name holding
// "%" is copied as it is. A missing value fills nothing; a value of the other kind is shown as
// what it is (a number for "%s" in decimal, a text for "%d" as it stands); an unknown
// directive stays in the text.
std::string fill(const std::string& format, std::initializer_list<FillArg> args);

}  // namespace tw
