/*
 * Reads values out of JSON trees without throwing, and parses text under a depth limit. The keyed
 * readers find a value with jget and pass it to a converter, so absent keys and wrong types both
 * end in the caller's default. Both parse functions share parse_with_limit, which checks nesting,
 * parses, and scans the text again for the error place only after a failure.
 */
#include "core/json.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tw {

// Built on first call and kept for the whole run, so the readers can return a reference even when
// they find nothing.
const Json& json_null() {
  static const Json v;
  return v;
}
const Json& json_empty_object() {
  static const Json v = Json::object();
  return v;
}
const Json& json_empty_array() {
  static const Json v = Json::array();
  return v;
}

double to_num(const Json& v, double def) {
  if (!v.is_number()) return def;
  double d = v.get<double>();
  return std::isfinite(d) ? d : def;
}

int64_t to_int(const Json& v, int64_t def) {
  // Unsigned first: is_number_integer() holds for unsigned numbers too.
  if (v.is_number_unsigned()) {
    uint64_t u = v.get<uint64_t>();
    // A plain cast would turn large values negative: 18446744073709551615 gives
    // 9223372036854775807 here, not -1.
    return u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
               ? std::numeric_limits<int64_t>::max()
               : static_cast<int64_t>(u);
  }
  if (v.is_number_integer()) return v.get<int64_t>();
  if (!v.is_number_float()) return def;
  double d = v.get<double>();
  if (!std::isfinite(d)) return def;
  // Converting a double outside the int64 range is undefined, so the cut sits a little inside the
  // limits of about 9.22e18. Below it 3.9 gives 3 and -3.9 gives -3.
  if (d >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (d <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(d);  // truncation toward zero
}

std::string to_str(const Json& v, const std::string& def) {
  return v.is_string() ? v.get<std::string>() : def;
}

bool to_bool(const Json& v, bool def) { return v.is_boolean() ? v.get<bool>() : def; }

// The result points into obj or at the shared null, so it must not be kept after obj is changed or
// destroyed.
const Json& jget(const Json& obj, std::string_view key) {
  if (!obj.is_object()) return json_null();
  auto it = obj.find(key);
  return it == obj.end() ? json_null() : *it;
}

bool jhas(const Json& obj, std::string_view key) { return !jget(obj, key).is_null(); }

double jnum(const Json& obj, std::string_view key, double def) { return to_num(jget(obj, key), def); }
int64_t jint(const Json& obj, std::string_view key, int64_t def) { return to_int(jget(obj, key), def); }
std::string jstr(const Json& obj, std::string_view key, const std::string& def) {
  return to_str(jget(obj, key), def);
}
bool jbool(const Json& obj, std::string_view key, bool def) { return to_bool(jget(obj, key), def); }

const Json& jobj(const Json& obj, std::string_view key) {
  const Json& v = jget(obj, key);
  return v.is_object() ? v : json_empty_object();
}
const Json& jarr(const Json& obj, std::string_view key) {
  const Json& v = jget(obj, key);
  return v.is_array() ? v : json_empty_array();
}

// For "upkeep.pay_days" it looks up "upkeep", then "pay_days" inside the result. A scalar on the
// way gives null at the next step, because jget finds no keys in it.
const Json& jpath(const Json& root, std::string_view dotted) {
  const Json* cur = &root;
  while (true) {
    size_t dot = dotted.find('.');
    std::string_view head = dotted.substr(0, dot);
    cur = &jget(*cur, head);
    if (cur->is_null() || dot == std::string_view::npos) return *cur;
    dotted.remove_prefix(dot + 1);
  }
}

namespace {

// Refused before parsing: copying, comparing and writing a tree recurse once per level.
bool nesting_within(std::string_view text, int limit) {
  // Counts brackets outside strings, so {"a":"[["} has depth 1. With a limit of 2, [[1]] passes
  // and [[[1]]] is refused. Unbalanced brackets are left for the parser to reject.
  int depth = 0;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      // Skips the escaped character, so \" does not end the string.
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

// Finds where a text stops being JSON; only run once a parse has failed.
class ErrorFinder : public nlohmann::json_sax<Json> {
 public:
  // The handlers return true to keep the parser going; parse_error stores the place and stops it.
  size_t position = 0;
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t pos, const std::string&, const nlohmann::detail::exception&) override {
    position = pos;
    return false;
  }
};

std::string error_place(std::string_view text) {
  ErrorFinder finder;
  Json::sax_parse(text.begin(), text.end(), &finder);
  // The parser counts the characters it has read, so the failing one sits at position minus 1. The
  // upper bound covers text that ends too early. Columns count bytes from 1.
  size_t at = std::min(finder.position > 0 ? finder.position - 1 : 0, text.size());
  size_t line = 1, column = 1;
  for (size_t i = 0; i < at; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

bool parse_with_limit(std::string_view text, Json& out, std::string* error, int limit) {
  if (!nesting_within(text, limit)) {
    if (error) *error = "nested too deeply";
    return false;
  }
  // Parsed into a local value, so out changes only on success. With exceptions off, a failure
  // comes back as a discarded value.
  Json parsed = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) {
    if (error) *error = "invalid JSON at " + error_place(text);
    return false;
  }
  out = std::move(parsed);
  return true;
}

}  // namespace

bool parse_json(std::string_view text, Json& out, std::string* error) {
  return parse_with_limit(text, out, error, kJsonMaxDepth);
}

bool parse_stored_json(std::string_view text, Json& out, std::string* error) {
  return parse_with_limit(text, out, error, kStoredJsonMaxDepth);
}

// The limit shrinks by one per level: with limit 1, [[]] reaches the inner array at 0 and returns
// true, while [1] returns false.
bool json_deeper_than(const Json& v, int limit) {
  if (!v.is_structured()) return false;
  if (limit <= 0) return true;
  for (const Json& child : v)
    if (json_deeper_than(child, limit - 1)) return true;
  return false;
}

}  // namespace tw
