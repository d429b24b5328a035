// The browser's websocket comes with the browser platform layer; until then nothing opens and
// the channel keeps retrying on its backoff.
#ifdef __EMSCRIPTEN__
#include "networking/ws_client.hpp"

namespace tw {

WsFactory make_ws_factory() {
  return [](const std::string&, size_t, size_t) { return std::unique_ptr<WsSocket>(); };
}

}  // namespace tw
#endif
