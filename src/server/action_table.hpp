#pragma once
// The server's dispatch tables. Each group of game actions lives in one file that registers
// its handlers here (see action_groups.cpp); the backend functions other than game_action and
// server_time register the same way. Time-driven passes plug in through the hooks, which do
// nothing until a group installs them.
#include <functional>
#include <string>
#include <unordered_map>

#include "core/json.hpp"

namespace tw {

class LocalServer;

// Runs on the request's world copy; answers the action's result, or null after `fail`.
using ActionHandler =
    std::function<Json(LocalServer& s, Json& world, const std::string& user, const Json& payload)>;
// A backend function: answers the whole CallResult (including "server_time" where due).
using FunctionHandler =
    std::function<Json(LocalServer& s, const std::string& user, const Json& args)>;
using WorldPass = std::function<void(LocalServer& s, Json& world)>;
using MemberPass = std::function<void(LocalServer& s, Json& world, const std::string& user)>;

struct ServerHooks {
  WorldPass process_world;  // the time-driven pass before every action
  WorldPass refresh_spots;  // spot and obstacle spawning (session start, full fetch, debug)
  MemberPass update_health;  // exhaustion update after a successful energy, eat or rest
  // The "while you were away" list for a member since a time; an empty list when unset.
  std::function<Json(LocalServer& s, const Json& world, const std::string& user, double since)>
      away_summary;
  // Places a newly built feature's building (project completion, developer tools).
  std::function<void(LocalServer& s, Json& world, const std::string& feature)> settle_building;
};

class ActionTable {
 public:
  void on(const std::string& action, ActionHandler handler) { _actions[action] = std::move(handler); }
  void on_function(const std::string& name, FunctionHandler handler) {
    _functions[name] = std::move(handler);
  }
  const ActionHandler* action(const std::string& name) const {
    auto it = _actions.find(name);
    return it == _actions.end() ? nullptr : &it->second;
  }
  const FunctionHandler* function(const std::string& name) const {
    auto it = _functions.find(name);
    return it == _functions.end() ? nullptr : &it->second;
  }

  ServerHooks hooks;

 private:
  std::unordered_map<std::string, ActionHandler> _actions;
  std::unordered_map<std::string, FunctionHandler> _functions;
};

}  // namespace tw
