#pragma once
// The stored session of one profile: "session_<profile>.dat" in the per-user data folder,
// sealed with AES-256-GCM under a random key kept in its own owner-only key file. The device,
// the profile, the backend mode and the service address are bound in as authenticated data,
// so a file copied elsewhere, or changed by a single byte, does not open.
//
// A browser has no owner-only files: there (crypto::page_crypto() installed) the key is the
// browser profile's own non-extractable WebCrypto key in IndexedDB, which the program never
// sees, and the file is read and written only through the awaitable forms.
#include <cstdint>
#include <memory>
#include <string>

#include "core/json.hpp"
#include "core/scheduler.hpp"
#include "core/task.hpp"

namespace tw {

struct SessionStoreOptions {
  std::string data_dir;   // user_data_dir() when empty
  std::string profile = "A";
  std::string backend;    // the configured backend mode
  std::string url;        // the configured hosted service address
  std::string device_id;  // device_id() when empty
};

class SessionStore {
 public:
  static constexpr const char* KEY_FILE = "session.key";

  explicit SessionStore(SessionStoreOptions opts);

  const std::string& path() const { return _path; }
  const std::string& key_path() const { return _key_path; }

  // The stored object, when the file exists, opens with the key file and the bound details, and
  // holds an object whose "backend" and "url" are the configured ones. Anything else leaves the
  // file where it is and answers false.
  bool load(Json& out) const;
  // Seals and writes the object atomically (owner-only); makes the key file on first use.
  bool save(const Json& session);
  // Deletes the file; a save still being sealed in a browser is dropped too.
  void remove();

  // Whether the key is the page's (a browser): then only the forms below open or seal.
  static bool sealed_by_page();
  // load() awaited: the stored object, or null when there is none that opens.
  Task<Json> load_async(Scheduler& sched);
  // save() awaited. A later save or remove() made while this one was sealing wins: this one
  // then writes nothing and answers false.
  Task<bool> save_async(Scheduler& sched, Json session);

  // This machine's id (/etc/machine-id, else the D-Bus copy of it); a fixed word when neither exists.
  static std::string device_id();

 private:
  std::string aad() const;
  bool open_plain(const std::string& plain, Json& out) const;
  bool read_key(std::string& key) const;
  bool make_key(std::string& key);

  SessionStoreOptions _opts;
  std::string _dir, _path, _key_path;
  // Saves and removes begun, so a late browser seal knows it is stale (shared with the seals
  // in flight, which also see from it whether the store is still there).
  std::shared_ptr<uint64_t> _writes = std::make_shared<uint64_t>(0);
};

// A regular file of at most `limit` bytes, read whole.
bool read_whole_file(const std::string& path, std::string& out, std::size_t limit = 1u << 20);

}  // namespace tw
