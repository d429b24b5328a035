/*
 * Keeps one profile's session on disk as a short magic prefix followed by sealed bytes. Saving
 * gets or makes the key, seals the JSON with the binding text from aad(), and replaces the file
 * atomically; loading runs the same steps backwards and hands out a value only once all of them
 * have passed. When the page holds the key, the plain forms refuse and the awaitable ones do the
 * work. Those share a write counter with remove(), which lets a slow seal find out that it has
 * been overtaken.
 */
#include "auth/session_store.hpp"
#include "core/strings.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "auth/crypto.hpp"
#include "core/paths.hpp"
#include "core/user_dir.hpp"

namespace tw {

namespace {

const char MAGIC[] = "TWS1";
// Leaves out the terminating NUL that the MAGIC array also holds.
constexpr std::size_t MAGIC_LEN = 4;

// write() may accept only part of the buffer, so this loops from where the last call stopped. An
// interrupted call is retried; a result of 0 counts as failure, so the loop cannot spin without
// progress.
bool write_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// A fresh owner-only file holding `bytes`; false when it cannot be made whole.
bool write_new_private_file(const std::string& path, const std::string& bytes) {
  ::unlink(path.c_str());
  // O_EXCL makes the open fail if the name has reappeared since the unlink, so the 0600 mode
  // belongs to a file created here.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = write_all(fd, bytes) && ::fsync(fd) == 0;
  // close() stands on the left so that it runs even after a failed write; its own error also fails
  // the whole file.
  ok = (::close(fd) == 0) && ok;
  if (!ok) ::unlink(path.c_str());
  return ok;
}

}  // namespace

// `out` is assigned only on success, so a caller's earlier value survives a failure. The limit is
// checked after each chunk: with a limit of 1024, a 1100-byte file is refused rather than cut
// short.
bool read_whole_file(const std::string& path, std::string& out, std::size_t limit) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  std::string data;
  char buf[4096];
  bool ok = true;
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof(buf));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
    if (data.size() > limit) {
      ok = false;
      break;
    }
  }
  ::close(fd);
  if (ok) out = std::move(data);
  return ok;
}

SessionStore::SessionStore(SessionStoreOptions opts) : _opts(std::move(opts)) {
  _dir = _opts.data_dir.empty() ? user_data_dir() : _opts.data_dir;
  // Filled in before any sealing, because aad() reads the id from _opts.
  if (_opts.device_id.empty()) _opts.device_id = device_id();
  _path = _dir + "/session_" + _opts.profile + ".dat";
  _key_path = _dir + "/" + KEY_FILE;
}

std::string SessionStore::device_id() {
  for (const char* p : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    std::string text;
    if (read_whole_file(p, text, 4096)) {
      text = ascii_trim(text, " \t\r\n");
      if (!text.empty()) return text;
    }
  }
  return "no-device-id";
}

std::string SessionStore::aad() const {
  // Lengths first, so no choice of values can make two different bindings read the same.
  std::string out = "tansywick-session-1";
  // Device "ab" and profile "A" give "tansywick-session-1|2:ab|1:A" and so on; an empty value
  // still adds "|0:". Changing the order, the prefix or a value makes files already written fail
  // to open.
  for (const std::string* s : {&_opts.device_id, &_opts.profile, &_opts.backend, &_opts.url}) {
    out += "|" + std::to_string(s->size()) + ":" + *s;
  }
  return out;
}

bool SessionStore::read_key(std::string& key) const {
  std::string k;
  // The length must match exactly; `key` is left untouched otherwise.
  if (!read_whole_file(_key_path, k, 1024) || k.size() != crypto::AES_KEY_BYTES) return false;
  key = std::move(k);
  return true;
}

bool SessionStore::make_key(std::string& key) {
  if (read_key(key)) return true;
  std::string fresh = crypto::random_bytes(crypto::AES_KEY_BYTES);
  if (fresh.size() != crypto::AES_KEY_BYTES) return false;
  std::error_code ec;
  std::filesystem::create_directories(_dir, ec);
  // Written whole under a temporary name and linked into place: link() refuses an existing
  // name, so two instances starting together agree on one key.
  std::string tmp = _key_path + ".new." + std::to_string(::getpid());
  if (!write_new_private_file(tmp, fresh)) return false;
  int rc = ::link(tmp.c_str(), _key_path.c_str());
  // Kept at once, since the unlink below may overwrite errno.
  int err = errno;
  ::unlink(tmp.c_str());
  if (rc == 0) {
    key = fresh;
    return true;
  }
  if (err != EEXIST) return false;
  // Another instance linked its key first: use that one and drop `fresh`, or the two would seal
  // with different keys.
  if (read_key(key)) return true;
  // A key file that cannot be a key (wrong size) opens nothing; replace it.
  std::string bad;
  // Reached only when read_key() has failed. A key file that cannot be read here is left in place,
  // and the save fails.
  if (read_whole_file(_key_path, bad, 1024)) {
    ::unlink(_key_path.c_str());
    if (!write_new_private_file(tmp, fresh)) return false;
    rc = ::link(tmp.c_str(), _key_path.c_str());
    ::unlink(tmp.c_str());
    if (rc == 0) {
      key = fresh;
      return true;
    }
    // The second link can lose the race as well; the winner's key is then the one to use.
    return read_key(key);
  }
  return false;
}

bool SessionStore::open_plain(const std::string& plain, Json& out) const {
  Json v;
  if (!parse_json(plain, v) || !v.is_object()) return false;
  // A saved session must itself carry the configured "backend" and "url": save() does not check
  // for them, and without them the file never loads.
  if (jstr(v, "backend") != _opts.backend || jstr(v, "url") != _opts.url) return false;
  out = std::move(v);
  return true;
}

bool SessionStore::load(Json& out) const {
  if (sealed_by_page()) return false;
  std::string sealed;
  if (!read_whole_file(_path, sealed)) return false;
  if (sealed.size() < MAGIC_LEN || sealed.compare(0, MAGIC_LEN, MAGIC) != 0) return false;
  std::string key;
  if (!read_key(key)) return false;
  std::string plain;
  if (!crypto::aes_gcm_open(key, aad(), sealed.substr(MAGIC_LEN), plain)) return false;
  return open_plain(plain, out);
}

bool SessionStore::sealed_by_page() { return crypto::page_crypto() != nullptr; }

Task<Json> SessionStore::load_async(Scheduler& sched) {
  Json out;
  if (!sealed_by_page()) {
    if (!load(out)) out = Json();
    co_return out;
  }
  std::string sealed;
  if (!read_whole_file(_path, sealed)) co_return Json();
  if (sealed.size() < MAGIC_LEN || sealed.compare(0, MAGIC_LEN, MAGIC) != 0) co_return Json();
  crypto::Sealed plain = co_await crypto::page_open(sched, aad(), sealed.substr(MAGIC_LEN));
  if (!plain.ok || !open_plain(plain.bytes, out)) co_return Json();
  co_return out;
}

Task<bool> SessionStore::save_async(Scheduler& sched, Json session) {
  // Takes this save's number before any waiting. If remove() raises the counter from 1 to 2 while
  // save 1 is sealing, 1 != 2 and nothing is written.
  const uint64_t mine = ++*_writes;
  if (!sealed_by_page()) co_return save(session);
  // Nothing of this store is touched after the seal: the store may be gone by the answer.
  const std::shared_ptr<uint64_t> writes = _writes;
  // Copies that live in the coroutine, for use after the await.
  const std::string dir = _dir, path = _path, bound = aad();
  std::string text = session.dump(-1, ' ', false, Json::error_handler_t::replace);
  crypto::Sealed sealed = co_await crypto::page_seal(sched, bound, std::move(text));
  // A use count of 1 means that only this coroutine still holds the counter, so the store has been
  // destroyed.
  if (!sealed.ok || mine != *writes || writes.use_count() == 1) co_return false;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  co_return write_text_file_atomic(path, std::string(MAGIC, MAGIC_LEN) + sealed.bytes, FileAccess::owner_only);
}

bool SessionStore::save(const Json& session) {
  if (sealed_by_page()) return false;
  std::string key;
  if (!make_key(key)) return false;
  std::string sealed;
  // The replace handler substitutes invalid UTF-8, where the default one would throw.
  std::string text = session.dump(-1, ' ', false, Json::error_handler_t::replace);
  if (!crypto::aes_gcm_seal(key, aad(), text, sealed)) return false;
  return write_text_file_atomic(_path, std::string(MAGIC, MAGIC_LEN) + sealed, FileAccess::owner_only);
}

void SessionStore::remove() {
  // Raised even when there is no file yet, so that a save still in flight cannot bring the session
  // back.
  ++*_writes;
  ::unlink(_path.c_str());
}

}  // namespace tw
