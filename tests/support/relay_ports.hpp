#pragma once
// A base port whose four relay ports (profiles A to D) are free on loopback right now, so
// tests running at the same time do not hear each other.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tw::testing {

inline int free_relay_base() {
  for (int attempt = 0; attempt < 64; ++attempt) {
    const int base = 30000 + static_cast<int>((::getpid() + attempt * 7919) % 8000) * 4;
    bool free = true;
    for (int i = 0; i < 4 && free; ++i) {
      const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(static_cast<uint16_t>(base + i));
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      free = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
      if (fd >= 0) ::close(fd);
    }
    if (free) return base;
  }
  return 30000;
}

}  // namespace tw::testing
