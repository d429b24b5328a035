#pragma once
// A relay socket whose far end is an in-memory wire: every datagram sent to the first peer
// port is kept, so a test reads the broadcasts and presences that went out.
#include <memory>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "networking/relay_socket.hpp"

namespace tw::test {

// Everything the relay sent, one copy per datagram (the relay sends one to each peer port).
struct Wire {
  std::vector<Json> sent;
  int port = -1;
  std::vector<Json> of(const std::string& event) const {
    std::vector<Json> out;
    for (const Json& d : sent)
      if (jstr(d, "kind") == "broadcast" && jstr(d, "e") == event) out.push_back(d["p"]);
    return out;
  }
  std::vector<Json> presences() const {
    std::vector<Json> out;
    for (const Json& d : sent)
      if (jstr(d, "kind") == "presence") out.push_back(d["p"]);
    return out;
  }
};

class WireSocket : public RelaySocket {
 public:
  explicit WireSocket(std::shared_ptr<Wire> w) : _w(std::move(w)) {}
  bool open(int) override { return true; }
  void send_to(int port, const std::string& text) override {
    if (_w->port < 0) _w->port = port;
    if (port == _w->port) _w->sent.push_back(Json::parse(text));
  }
  std::vector<std::string> receive() override { return {}; }

 private:
  std::shared_ptr<Wire> _w;
};

}  // namespace tw::test
