/*
 * Filters product events and passes them to a replaceable provider. An event name must be on the
 * allow-list, and its properties are cut down before the provider sees them. track_once stands in
 * front of track and remembers names for the life of the object. The provider pointer is kept
 * non-null by the constructors and set_provider, which is why track uses it unchecked.
 */
#include "core/analytics.hpp"

#include <cstdlib>

#include "core/log.hpp"

namespace tw {

void DebugAnalyticsProvider::track(const std::string& event, const Json& props) {
  log::info("[analytics] " + event + " " + props.dump());
}

const std::set<std::string>& Analytics::allowed_events() {
  static const std::set<std::string> s = {"game_started",     "world_created",  "partner_joined",
                                          "first_crop_planted", "first_animal", "first_purchase",
                                          "first_coop_activity", "session_started", "session_ended",
                                          "tutorial_step"};
  return s;
}

const std::set<std::string>& Analytics::allowed_properties() {
  static const std::set<std::string> s = {"platform", "version", "step", "backend", "duration_s", "area"};
  return s;
}

Analytics::Analytics() : _provider(std::make_unique<AnalyticsProvider>()) {}

Analytics::Analytics(bool dev_build, bool log_requested) : Analytics() {
  if (dev_build && log_requested) _provider = std::make_unique<DebugAnalyticsProvider>();
}

bool Analytics::env_log_requested() { return std::getenv("TANSYWICK_ANALYTICS_LOG") != nullptr; }

void Analytics::set_provider(std::unique_ptr<AnalyticsProvider> provider) {
  // Null restores the silent base provider instead of leaving the pointer empty.
  _provider = provider ? std::move(provider) : std::make_unique<AnalyticsProvider>();
}

namespace {
// Characters, not bytes: a name with accents is as long as it looks.
size_t utf8_length(const std::string& s) {
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so an accented letter stored
  // in two bytes counts once.
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}
}  // namespace

Json Analytics::filter_properties(const Json& props) {
  Json kept = Json::object();
  if (!props.is_object()) return kept;
  for (auto it = props.begin(); it != props.end(); ++it) {
    if (!allowed_properties().count(it.key())) continue;
    const Json& v = it.value();
    // Numbers and booleans pass whatever their length.
    if (v.is_number() || v.is_boolean()) {
      kept[it.key()] = v;
      continue;
    }
    // Anything else by its text form: a string as written, other values as JSON text.
    std::string text = v.is_string() ? v.get<std::string>() : v.dump();
    // Only the text form is measured; the value keeps its own type. A string of 24 characters
    // stays, one of 25 is dropped without a warning.
    if (utf8_length(text) <= 24) kept[it.key()] = v;
  }
  return kept;
}

void Analytics::track(const std::string& event, const Json& props) {
  if (!allowed_events().count(event)) {
    log::warn("analytics: event not allow-listed: " + event);
    return;
  }
  _provider->track(event, filter_properties(props));
}

void Analytics::track_once(const std::string& event, const Json& props) {
  // The name is recorded before track checks it, so a name off the list warns once and later calls
  // are silent, even with other properties.
  if (!_sent_once.insert(event).second) return;
  track(event, props);
}

}  // namespace tw
