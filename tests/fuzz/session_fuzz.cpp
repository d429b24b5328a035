// The stored session file: raw bytes where the file should be, a sealed file with bytes
// changed, and any object saved and read back. A file that is not whole never opens; one
// that is opens as it was saved.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "auth/session_store.hpp"
#include "core/json.hpp"
#include "core/paths.hpp"
#include "fuzz_support.hpp"

namespace {

// One folder per process, shared by all inputs. Each case writes the file before loading it, so
// leftovers do not matter. mkdtemp fills in the X characters in place and needs a writable buffer.
const std::string& folder() {
  static const std::string dir = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tansy_fuzz_session_XXXXXX").string();
    char* made = mkdtemp(tmpl.data());
    return std::string(made ? made : tmpl.c_str());
  }();
  return dir;
}

// Opening with "wb" empties the file first, so shorter contents leave no old tail behind.
void put(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  using namespace tw;
  fuzz::quiet_log();
  FuzzedDataProvider in(bytes, size);
  SessionStoreOptions o;
  o.data_dir = folder();
  o.backend = "hosted";
  o.url = "https://example.test";
  o.device_id = "fuzz-device";
  SessionStore store(o);
  Json out;
  switch (in.ConsumeIntegralInRange<int>(0, 2)) {
    case 0: {
      // Raw bytes carry no expected result; the load only has to return.
      put(store.path(), in.ConsumeRemainingBytesAsString());
      (void)store.load(out);
      break;
    }
    case 1: {
      const Json session = {{"backend", "hosted"}, {"url", "https://example.test"}, {"refresh_token", "r"}};
      if (!store.save(session)) fuzz::broken("a session could not be saved");
      std::string sealed;
      read_text_file(store.path(), sealed);
      // Kept for comparison because an edit may change nothing: writing the byte that was already
      // there leaves the file whole, and it must then open.
      const std::string original = sealed;
      while (in.remaining_bytes() > 2 && !sealed.empty()) {
        const size_t at = in.ConsumeIntegralInRange<size_t>(0, sealed.size() - 1);
        if (in.ConsumeBool()) sealed[at] = static_cast<char>(in.ConsumeIntegral<uint8_t>());
        else sealed.resize(at);
      }
      put(store.path(), sealed);
      const bool opened = store.load(out);
      if (opened != (sealed == original)) fuzz::broken("a changed session file opened, or a whole one did not");
      if (opened && out != session) fuzz::broken("a session read back differs");
      break;
    }
    default: {
      Json session;
      if (!parse_json(in.ConsumeRemainingBytesAsString(), session) || !session.is_object()) break;
      // Whatever the input held, these two take the store's own values, as in the case above.
      session["backend"] = "hosted";
      session["url"] = "https://example.test";
      // Unlike the fixed session above, an arbitrary object may be refused.
      if (!store.save(session)) break;
      if (!store.load(out)) fuzz::broken("a saved session did not open");
      Json expected;
      // Strings in the input may hold invalid UTF-8, so the expected session has its broken bytes
      // replaced before the comparison.
      parse_json(session.dump(-1, ' ', false, Json::error_handler_t::replace), expected);
      if (out != expected) fuzz::broken("a session read back differs");
      break;
    }
  }
  return 0;
}
