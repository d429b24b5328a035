// The browser has no sandbox relay.
#ifdef __EMSCRIPTEN__
#include "networking/relay_socket.hpp"

namespace tw {

std::string relay_key_path(const std::string& data_dir, const std::string& sandbox) {
  return data_dir + "/sandbox_" + sandbox + ".relay.key";
}

RelayFactory make_relay_factory(const std::string&) {
  return [] { return std::unique_ptr<RelaySocket>(); };
}

}  // namespace tw
#endif
