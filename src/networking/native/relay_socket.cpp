/*
 * Carries JSON object texts between local processes as UDP datagrams on the loopback address, each
 * tagged with an HMAC-SHA256 made from a key shared through a file. The socket's constructor loads
 * that key, creating the file when there is none, and makes a non-blocking descriptor. Sending
 * splices the tag in as a last "sig" member; receiving drains the waiting datagrams, cuts the tag
 * off again and passes on only texts whose tag matches. Both directions need the key, and
 * receiving also needs a successful open().
 */
#include "networking/relay_socket.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "core/log.hpp"

namespace tw {
namespace {

constexpr size_t kKeyBytes = 32;
constexpr size_t kMaxDatagram = 65507;
// ,"sig":"<64 hex>"}
constexpr const char kSigOpen[] = ",\"sig\":\"";
constexpr size_t kSigOpenLen = sizeof kSigOpen - 1;
// Opener of 8 characters, 64 hex digits, closing quote and brace: 74 in all.
constexpr size_t kSuffixLen = kSigOpenLen + 64 + 2;

bool read_key(const std::string& path, std::array<unsigned char, kKeyBytes>& key) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ssize_t n = ::read(fd, key.data(), key.size());
  ::close(fd);
  // A short read counts as failure, so a file under 32 bytes never yields a key.
  return n == static_cast<ssize_t>(key.size());
}

// Makes the key with its content in place before it can be seen (write a private temporary
// file, then link it to the final name, which fails when another instance was first).
bool create_key(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  std::array<unsigned char, kKeyBytes> key{};
  if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) return false;
  std::string tmp = path + ".tmp" + std::to_string(::getpid());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(fd) == 0;
  ::close(fd);
  // EEXIST counts as success because another process has then published its key. The caller must
  // therefore read the file back instead of relying on the bytes made here.
  if (ok) ok = ::link(tmp.c_str(), path.c_str()) == 0 || errno == EEXIST;
  ::unlink(tmp.c_str());
  OPENSSL_cleanse(key.data(), key.size());
  return ok;
}

bool load_or_create_key(const std::string& path, std::array<unsigned char, kKeyBytes>& key) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (read_key(path, key)) return true;
    // A file that exists but can't be read in full is left alone, not replaced. The result of
    // create_key is not needed, since the read that follows decides.
    if (::access(path.c_str(), F_OK) != 0) create_key(path);
    if (read_key(path, key)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

std::string hex_tag(const std::array<unsigned char, kKeyBytes>& key, const std::string& text) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(text.data()), text.size(), mac, &len);
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(len * 2);
  for (unsigned int i = 0; i < len; ++i) {
    out += digits[mac[i] >> 4];
    out += digits[mac[i] & 15];
  }
  return out;
}

class UdpRelaySocket : public RelaySocket {
 public:
  explicit UdpRelaySocket(const std::string& key_path) {
    _have_key = load_or_create_key(key_path, _key);
    if (!_have_key) log::error("Sandbox realtime: cannot read or make the relay key " + key_path);
    _fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  }
  ~UdpRelaySocket() override {
    if (_fd >= 0) ::close(_fd);
    OPENSSL_cleanse(_key.data(), _key.size());
  }

  bool open(int port) override {
    if (_fd < 0) return false;
    sockaddr_in a = loopback(port);
    _bound = ::bind(_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    return _bound;
  }

  void send_to(int port, const std::string& text) override {
    // A bare "{}" is refused, because a comma right after the opening brace would not be valid
    // JSON.
    if (_fd < 0 || !_have_key || text.size() <= 2 || text.front() != '{' || text.back() != '}') return;
    std::string out = text.substr(0, text.size() - 1);
    out += kSigOpen;
    // The tag covers the original text with its closing brace. For {"a":1} the datagram is 6
    // characters plus the 74 of the suffix, 80 in all.
    out += hex_tag(_key, text);
    out += "\"}";
    if (out.size() > kMaxDatagram) return;
    sockaddr_in a = loopback(port);
    (void)::sendto(_fd, out.data(), out.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }

  std::vector<std::string> receive() override {
    std::vector<std::string> out;
    if (_fd < 0 || !_bound) return out;
    std::string buf(kMaxDatagram, '\0');
    // The cap keeps steady traffic from holding the caller here; what is left stays queued in the
    // socket for the next call. With nothing waiting, recv fails at once and ends the loop.
    for (int i = 0; i < 512; ++i) {
      ssize_t n = ::recv(_fd, buf.data(), buf.size(), 0);
      if (n < 0) break;
      std::string text(buf.data(), static_cast<size_t>(n));
      std::string plain;
      if (verify(text, plain)) out.push_back(std::move(plain));
    }
    return out;
  }

 private:
  static sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
  }

  // Checks the tag and answers the datagram as it was before the tag was added.
  bool verify(const std::string& text, std::string& plain) const {
    if (!_have_key || text.size() < kSuffixLen + 2) return false;
    // For an 80-character datagram this is 6, so the first 6 characters plus a brace rebuild the
    // text that was hashed.
    size_t at = text.size() - kSuffixLen;
    if (text.compare(at, kSigOpenLen, kSigOpen) != 0 || text.compare(text.size() - 2, 2, "\"}") != 0) return false;
    plain = text.substr(0, at) + "}";
    std::string want = hex_tag(_key, plain);
    // Compares in constant time, so the duration doesn't tell how many leading digits were right.
    return CRYPTO_memcmp(want.data(), text.data() + at + kSigOpenLen, 64) == 0;
  }

  int _fd = -1;
  bool _bound = false;
  bool _have_key = false;
  std::array<unsigned char, kKeyBytes> _key{};
};

}  // namespace

std::string relay_key_path(const std::string& data_dir, const std::string& sandbox) {
  return data_dir + "/sandbox_" + sandbox + ".relay.key";
}

RelayFactory make_relay_factory(const std::string& key_path) {
  // The path is captured by value, so the factory may outlive its argument. Every socket it makes
  // reads the key file anew.
  return [key_path] { return std::unique_ptr<RelaySocket>(new UdpRelaySocket(key_path)); };
}

}  // namespace tw
