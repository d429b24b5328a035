/*
 * Measures, cuts, trims and formats text by decoding it to code points and encoding the wanted
 * range again. The functions keep no state, and where the byte count already settles the answer
 * they skip the decoding.
 */
#include "server/text.hpp"

#include "core/strings.hpp"
#include "core/utf8.hpp"

#include <cmath>
#include <cstdio>

namespace tw::text {

size_t length(const std::string& s) {
  // Text without a byte of 0x80 or above is plain ASCII, with one byte per character.
  for (unsigned char c : s)
    if (c >= 0x80) return utf8_decode(s).size();
  return s.size();
}

std::string cut(const std::string& s, size_t max_chars) {
  if (s.size() <= max_chars) return s;  // fewer bytes than the limit: fewer characters too
  auto cps = utf8_decode(s);
  if (cps.size() <= max_chars) return s;
  return utf8_encode(cps, 0, max_chars);
}

std::string dump(const Json& v) { return v.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string as_text(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_null()) return "<null>";
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  if (v.is_number_integer() || v.is_number_unsigned()) return dump(v);
  if (v.is_number_float()) {
    double d = v.get<double>();
    // Below 9e15 a double holds whole numbers exactly. So 5.0 gives "5", while 2.5 goes to dump.
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9e15) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.0f", d);
      return buf;
    }
    return dump(v);
  }
  return dump(v);
}

bool is_space(uint32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

std::string trim(const std::string& s) {
  auto cps = utf8_decode(s);
  size_t b = 0, e = cps.size();
  while (b < e && is_space(cps[b])) ++b;
  while (e > b && is_space(cps[e - 1])) --e;
  return utf8_encode(cps, b, e);
}

std::string lower(std::string s) { return ascii_lower(std::move(s)); }

std::string fill(const std::string& format, const std::string& arg) {
  std::string out;
  // The argument is not scanned again, so a "%s" inside it stays as text.
  for (const char* p = format.c_str(); *p; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      out += arg;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

}  // namespace tw::text
