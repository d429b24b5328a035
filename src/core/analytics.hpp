#pragma once
// A few product events, narrow on purpose: only allow-listed names and properties with short
// values pass, and nothing identifies the player. Delivery goes to a provider.
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "core/json.hpp"

namespace tw {

class AnalyticsProvider {
 public:
  virtual ~AnalyticsProvider() = default;
  // The base provider sends nothing.
  virtual void track(const std::string& event, const Json& props) {
    (void)event;
    (void)props;
  }
};

// Prints "[analytics] <event> <props>" to the log (development builds only).
class DebugAnalyticsProvider : public AnalyticsProvider {
 public:
  void track(const std::string& event, const Json& props) override;
};

// Hands each event to a callback: the seam for a hosted transport and for tests.
class CallbackAnalyticsProvider : public AnalyticsProvider {
 public:
  using Fn = std::function<void(const std::string&, const Json&)>;
  explicit CallbackAnalyticsProvider(Fn fn) : _fn(std::move(fn)) {}
  void track(const std::string& event, const Json& props) override {
    if (_fn) _fn(event, props);
  }

 private:
  Fn _fn;
};

class Analytics {
 public:
  static const std::set<std::string>& allowed_events();
  static const std::set<std::string>& allowed_properties();

  Analytics();  // the base provider
  // The start-up choice: the debug provider in a development build when the environment
  // variable TANSYWICK_ANALYTICS_LOG is set, else the base provider.
  Analytics(bool dev_build, bool log_requested);
  // Whether TANSYWICK_ANALYTICS_LOG is set (to anything).
  static bool env_log_requested();

  void set_provider(std::unique_ptr<AnalyticsProvider> provider);
  AnalyticsProvider& provider() { return *_provider; }

  void track(const std::string& event, const Json& props = Json::object());
  // Only the first call for a name in this run is tracked.
  void track_once(const std::string& event, const Json& props = Json::object());

  // The properties that pass the filter.
  static Json filter_properties(const Json& props);

 private:
  std::unique_ptr<AnalyticsProvider> _provider;
  std::set<std::string> _sent_once;
};

}  // namespace tw
