#pragma once
// The service's sockets: HTTP and the realtime websocket on one port, one thread, one Asio
// io_context. The Asio and Beast types stay in the .cpp.
#include <functional>
#include <memory>
#include <string>

#include "service/service.hpp"

namespace tw::service {

class HttpServer {
 public:
  explicit HttpServer(Service& service);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds the configured address and port (0 picks a free one). False with a message.
  bool start(std::string& error);
  int port() const;
  // Serves until stop() (or a stop signal when handle_signals is on).
  void run(bool handle_signals = false);
  // Runs the handlers that are ready, without blocking.
  void poll();
  void stop();

  // Blocking outgoing HTTP(S) for the provider's code exchange, bounded in time.
  static std::pair<int, std::string> fetch(const std::string& method, const std::string& url,
                                           const std::string& form_body, double timeout_seconds);
  // A GET on this server's own thread: `done` runs later with the status (0 on failure or
  // when the time runs out) and the body. Nothing waits for it.
  void fetch_async(const std::string& url, double timeout_seconds, std::function<void(int, std::string)> done);

 private:
  struct Impl;
  std::unique_ptr<Impl> _impl;
};

}  // namespace tw::service
