/*
 * Implements the tolerant reads and repairing writes for stored records: the readers leave a
 * record as it is, while obj and arr replace a value of the wrong type, its content included.
 */
#include "server/records.hpp"

#include <algorithm>

namespace tw::rec {

std::optional<double> opt_num(const Json& r, std::string_view key) {
  const Json& v = jget(r, key);
  if (!v.is_number()) return std::nullopt;
  double d = to_num(v, 0.0);
  if (to_num(v, 1.0) != d) return std::nullopt;  // not finite
  return d;
}

bool is_set(const Json& r, std::string_view key) {
  const Json& v = jget(r, key);
  // Only null and false are unset, so a time of 0 counts as set.
  return !v.is_null() && !(v.is_boolean() && !v.get<bool>());
}

Json& as_object(Json& v) {
  if (!v.is_object()) v = Json::object();
  return v;
}

Json& as_array(Json& v) {
  if (!v.is_array()) v = Json::array();
  return v;
}

Json object_with_room(size_t n) {
  Json v = Json::object();
  v.get_ref<Json::object_t&>().reserve(n);
  return v;
}

// When the entries move to new storage, references taken earlier to values in the object dangle.
void make_room(Json& object, size_t extra) {
  if (!object.is_object()) return;
  Json::object_t& entries = object.get_ref<Json::object_t&>();
  if (entries.capacity() >= entries.size() + extra) return;
  Json::object_t moved;
  // At least doubling keeps repeated small additions from moving everything each time: 10 entries
  // and 3 more reserve 20, and 15 more reserve 25.
  moved.reserve(std::max(entries.size() + extra, entries.size() * 2));
  for (auto& e : entries) moved.emplace_back(e.first, std::move(e.second));
  entries.swap(moved);
}

Json& obj(Json& parent, std::string_view key) {
  return as_object(as_object(parent)[std::string(key)]);
}

Json& arr(Json& parent, std::string_view key) {
  return as_array(as_object(parent)[std::string(key)]);
}

}  // namespace tw::rec
