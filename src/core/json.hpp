#pragma once
// One JSON type for the whole program: ordered, so data files and world records keep their order.
// The readers below never throw: a missing key, a null, a wrong type or a non-finite number
// gives the caller's default.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tw {

using Json = nlohmann::ordered_json;

// Shared empty values to hand out by reference.
const Json& json_null();
const Json& json_empty_object();
const Json& json_empty_array();

// Value converters.
double to_num(const Json& v, double def = 0.0);
int64_t to_int(const Json& v, int64_t def = 0);  // truncates toward zero, saturates
std::string to_str(const Json& v, const std::string& def = "");
bool to_bool(const Json& v, bool def = false);

// Keyed readers on an object (anything else reads as empty).
const Json& jget(const Json& obj, std::string_view key);  // null when absent
bool jhas(const Json& obj, std::string_view key);          // present and not null
double jnum(const Json& obj, std::string_view key, double def = 0.0);
int64_t jint(const Json& obj, std::string_view key, int64_t def = 0);
std::string jstr(const Json& obj, std::string_view key, const std::string& def = "");
bool jbool(const Json& obj, std::string_view key, bool def = false);
const Json& jobj(const Json& obj, std::string_view key);  // empty object unless an object
const Json& jarr(const Json& obj, std::string_view key);  // empty array unless an array

// Follows a dotted key path ("upkeep.pay_days") through nested objects; null when any step is missing.
const Json& jpath(const Json& root, std::string_view dotted);

// Parses without throwing; on failure returns false and leaves `out` untouched. Text nested
// deeper than kJsonMaxDepth is refused: it comes from outside, and walking a tree recurses.
constexpr int kJsonMaxDepth = 256;
bool parse_json(std::string_view text, Json& out, std::string* error = nullptr);

// The same for text this program wrote itself (the sandbox file, stored world records): the
// limit sits far above anything the server has ever stored, so a record it wrote is never
// refused for its depth.
constexpr int kStoredJsonMaxDepth = 4096;
bool parse_stored_json(std::string_view text, Json& out, std::string* error = nullptr);

// True when `v` nests more than `limit` arrays or objects deep (a scalar has depth 0, [] 1).
// Looks no deeper than the limit, so any tree is safe to measure.
bool json_deeper_than(const Json& v, int limit);

}  // namespace tw
