#pragma once
// The platform's websocket for the realtime channel: Beast over plain TCP or TLS on desktop
// (certificates checked against the system's trust store and the host name); the browser
// build's is the page's WebSocket (engine/platform/web).
#include "networking/realtime.hpp"

namespace tw {

WsFactory make_ws_factory();

}  // namespace tw
