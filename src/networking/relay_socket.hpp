#pragma once
// The sandbox relay's loopback UDP socket. Every datagram carries an HMAC-SHA256 tag under a
// key kept beside the sandbox file, so only instances of the same sandbox can speak on the
// relay: any other program on the machine can reach the ports, but its datagrams are dropped
// before anything reads them.
#include <string>

#include "networking/realtime.hpp"

namespace tw {

// The relay key file of a sandbox: "sandbox_<name>.relay.key" in the data folder.
std::string relay_key_path(const std::string& data_dir, const std::string& sandbox);

// Sockets signing with the key at `key_path`, made there (owner-only) by the first instance.
// A browser build has no relay: the factory makes nothing.
RelayFactory make_relay_factory(const std::string& key_path);

}  // namespace tw
