/*
 * Transforms byte strings without consulting the locale, so the bytes of multi-byte characters
 * pass through case changes untouched. The fill side walks its format once, taking the next
 * argument at each value directive and leaving zero padding to a private helper. Inserted text
 * goes straight to the output and is not scanned for directives again.
 */
#include "core/strings.hpp"

namespace tw {

std::string ascii_lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string ascii_upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string ascii_trim(const std::string& s, const char* chars) {
  size_t b = s.find_first_not_of(chars);
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(chars);
  return s.substr(b, e - b + 1);
}

std::string percent_encode(const std::string& s) {
  static const char* hexd = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  // Read as unsigned so that bytes from 0x80 up index the hex table correctly: 0xC3 gives 12 and
  // 3, hence %C3.
  for (unsigned char c : s) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(hexd[c >> 4]);
      out.push_back(hexd[c & 15]);
    }
  }
  return out;
}

}  // namespace tw

namespace tw {

namespace {
std::string padded(int64_t n, int width) {
  // Negated as unsigned, because the lowest int64_t has no positive counterpart and a signed
  // negation would overflow.
  const uint64_t magnitude = n < 0 ? uint64_t(0) - uint64_t(n) : uint64_t(n);
  std::string digits = std::to_string(magnitude);
  // The minus sign takes one place of the width: -5 at width 4 comes out as -005.
  if (int(digits.size()) < width - (n < 0 ? 1 : 0))
    digits.insert(digits.begin(), size_t(width - (n < 0 ? 1 : 0)) - digits.size(), '0');
  return n < 0 ? "-" + digits : digits;
}
}  // namespace

std::string fill(const std::string& format, std::initializer_list<FillArg> args) {
  std::string out;
  out.reserve(format.size() + 16);
  auto next = args.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c != '%' || i + 1 >= format.size()) {
      out += c;
      continue;
    }
    const char d = format[i + 1];
    if (d == '%') {
      out += '%';
      ++i;
      continue;
    }
    if (d == 's' || d == 'd') {
      if (next != args.end()) {
        out += next->is_text ? next->text : std::to_string(next->number);
        ++next;
      }
      ++i;
      continue;
    }
    // The width is read ahead with j while i stays put, so digits not followed by d can still be
    // copied as plain text.
    if (d == '0') {
      size_t j = i + 2;
      int width = 0;
      while (j < format.size() && format[j] >= '0' && format[j] <= '9' && width < 100) width = width * 10 + (format[j++] - '0');
      if (j < format.size() && format[j] == 'd') {
        if (next != args.end()) {
          out += next->is_text ? next->text : padded(next->number, width);
          ++next;
        }
        i = j;
        continue;
      }
    }
    out += c;
  }
  return out;
}

}  // namespace tw
