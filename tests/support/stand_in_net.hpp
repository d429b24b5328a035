/*
 * Puts a real Net over a backend that replies from memory. StandInNet owns the log, hands it by
 * reference to AnsweringBackend and registers the Net in the services; a game action then lands in
 * log.sent and takes its reply from log.answers.
 */
#pragma once
// A gateway for game-side tests: every game action is recorded and answered at once with
// what the test put in `answers` (by action name), else {"ok": true}.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/config.hpp"
#include "networking/backend_impl.hpp"
#include "networking/net.hpp"
#include "world/game_services.hpp"

namespace tw::test {

struct ActionLog {
  struct Sent {
    std::string name;
    Json payload;
  };
  std::vector<Sent> sent;
  std::map<std::string, Json> answers;
};

class AnsweringBackend : public BackendImpl {
 public:
  explicit AnsweringBackend(ActionLog& log) : _log(log) {}
  Task<Json> call_fn(std::string fn, Json args) override {
    // Calls other than game_action are refused and leave no entry in the log.
    if (fn != "game_action") co_return Json{{"ok", false}, {"error", "not_implemented"}};
    const std::string name = jstr(args, "p_action");
    _log.sent.push_back({name, jget(args, "p_payload")});
    // The entry stays in the map, so one answer serves repeated calls of the same action.
    auto it = _log.answers.find(name);
    co_return it != _log.answers.end() ? it->second : Json{{"ok", true}};
  }

 private:
  ActionLog& _log;
};

struct StandInNet {
  // Declared before net, so it outlives the backend that refers to it.
  ActionLog log;
  std::unique_ptr<Config> config;
  std::unique_ptr<Net> net;

  StandInNet(Scheduler& sched, GameServices& services, World* world = nullptr) {
    ConfigInput in;
    // Variables read as unset through this hook, whatever the machine's environment holds.
    in.getenv = [](const std::string&) { return std::optional<std::string>(); };
    config = std::make_unique<Config>(in);
    net = std::make_unique<Net>(sched, *config, std::make_unique<AnsweringBackend>(log));
    if (world) net->attach(world, nullptr);
    services.net = net.get();
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& s : log.sent) out.push_back(s.name);
    return out;
  }
};

}  // namespace tw::test
