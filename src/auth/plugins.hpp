#pragma once
// The platform's native plug-ins, looked up by name (the Android sign-in plug-in is one).
// Desktop builds register none; tests register stand-ins.
#include <map>
#include <memory>
#include <string>

#include "core/json.hpp"
#include "core/signal.hpp"

namespace tw {

class PlatformPlugin {
 public:
  virtual ~PlatformPlugin() = default;
  // Calls one of the plug-in's methods; its arguments as an array.
  virtual void call(const std::string& method, const Json& args) = 0;
  // A named signal of the plug-in; it carries its arguments as an array.
  Signal<const Json&>& signal(const std::string& name) {
    auto& s = _signals[name];
    if (!s) s = std::make_unique<Signal<const Json&>>();
    return *s;
  }

 private:
  std::map<std::string, std::unique_ptr<Signal<const Json&>>> _signals;
};

class PluginRegistry {
 public:
  void add(const std::string& name, std::shared_ptr<PlatformPlugin> plugin) { _plugins[name] = std::move(plugin); }
  void remove(const std::string& name) { _plugins.erase(name); }
  bool has(const std::string& name) const { return _plugins.count(name) > 0; }
  std::shared_ptr<PlatformPlugin> find(const std::string& name) const {
    auto it = _plugins.find(name);
    return it == _plugins.end() ? nullptr : it->second;
  }

 private:
  std::map<std::string, std::shared_ptr<PlatformPlugin>> _plugins;
};

}  // namespace tw
