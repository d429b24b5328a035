// The sandbox file as another instance, an older build or a damaged disk may leave it: raw
// bytes, or a real sandbox with bytes changed. The host answers every call; a file it cannot
// read is set aside whole (never written over), and what it writes reads back; an instance
// that reads only what changed holds what a whole read gives.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include "core/json.hpp"
#include "core/paths.hpp"
#include "fuzz_support.hpp"
#include "networking/local_backend.hpp"

namespace {

namespace fs = std::filesystem;

const std::string& folder() {
  static const std::string dir = [] {
    std::string tmpl = (fs::temp_directory_path() / "tansy_fuzz_sandbox_XXXXXX").string();
    char* made = mkdtemp(tmpl.data());
    return std::string(made ? made : tmpl.c_str());
  }();
  return dir;
}

void clear_folder() {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder(), ec)) fs::remove_all(e.path(), ec);
}

std::unique_ptr<tw::LocalBackend> host(const std::string& profile, const std::string& user) {
  tw::LocalBackendOptions o;
  o.data_dir = folder();
  o.profile = profile;
  o.latency_ms = 0;
  o.server.clock = [] { return 1.9e9; };
  auto b = std::make_unique<tw::LocalBackend>(tw::fuzz::packaged_data(), o);
  b->signed_in_user = [user] { return user; };
  return b;
}

// A couple's sandbox after a little play, made once.
const std::string& real_sandbox() {
  static const std::string text = [] {
    clear_folder();
    auto a = host("A", "u1");
    auto b = host("B", "u2");
    tw::Json look = {{"p_name", "Ann"}, {"p_appearance", tw::Json::object()}};
    a->call_now("save_character", look);
    b->call_now("save_character", look);
    tw::Json created = a->call_now("create_world", tw::Json::object());
    b->call_now("join_world", {{"p_code", tw::jget(tw::jobj(created, "invite"), "code")}});
    for (int i = 0; i < 3; ++i)
      a->call_now("game_action", {{"p_action", "note"}, {"p_payload", {{"text", "hi"}}}, {"p_request_id", "n" + std::to_string(i)}});
    std::string t;
    tw::read_text_file(a->db_path(), t);
    return t;
  }();
  return text;
}

bool set_aside_whole(const std::string& bytes) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder(), ec)) {
    if (e.path().filename().string().find(".corrupt-") == std::string::npos) continue;
    std::string kept;
    if (tw::read_text_file(e.path().string(), kept) && kept == bytes) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  using namespace tw;
  fuzz::quiet_log();
  FuzzedDataProvider in(bytes, size);
  const std::string base = real_sandbox();
  clear_folder();
  std::string file;
  if (in.ConsumeBool()) {
    file = base;
    while (in.remaining_bytes() > 3 && !file.empty()) {
      const size_t at = in.ConsumeIntegralInRange<size_t>(0, file.size() - 1);
      switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: file[at] = static_cast<char>(in.ConsumeIntegral<uint8_t>()); break;
        case 1: file.erase(at, in.ConsumeIntegralInRange<size_t>(1, 64)); break;
        case 2: file.insert(at, in.ConsumeRandomLengthString(32)); break;
        default: file.resize(at); break;
      }
    }
  } else {
    file = in.ConsumeRemainingBytesAsString();
  }
  auto a = host("A", "u1");
  {
    std::FILE* f = std::fopen(a->db_path().c_str(), "wb");
    if (!f) return 0;
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
  }
  Json parsed;
  const bool readable = parse_stored_json(file, parsed) && parsed.is_object();
  for (const char* fn : {"session_start", "get_world_state"}) {
    Json r = a->call_now(fn, Json::object());
    if (!r.is_object() || !jget(r, "ok").is_boolean()) fuzz::broken(std::string("no answer from ") + fn);
  }
  Json r = a->call_now("game_action", {{"p_action", "note"}, {"p_payload", {{"text", "again"}}}, {"p_request_id", "z"}});
  if (!r.is_object() || !jget(r, "ok").is_boolean()) fuzz::broken("no answer from a game action");
  std::string now;
  const bool exists = read_text_file(a->db_path(), now);
  if (!readable && !set_aside_whole(file) && !(exists && now == file))
    fuzz::broken("an unreadable sandbox was neither set aside whole nor left as it was");
  if (exists && now != file) {
    Json back;
    if (!parse_stored_json(now, back) || !back.is_object()) fuzz::broken("the host wrote a file it cannot read");
    // The partner's instance reads what was written.
    auto b = host("B", "u2");
    Json s = b->call_now("get_world_state", Json::object());
    if (!jbool(s, "ok") && jstr(s, "error") != "network") fuzz::broken("the partner could not read the file");
  }

  // An instance that wrote the couple's sandbox itself reads the changed file by what changed:
  // whenever a fresh instance reads the file, both hold the same database.
  clear_folder();
  auto seer = host("S", "u1");
  {
    std::FILE* f = std::fopen(seer->db_path().c_str(), "wb");
    if (!f) return 0;
    std::fwrite(base.data(), 1, base.size(), f);
    std::fclose(f);
  }
  seer->call_now("game_action", {{"p_action", "note"}, {"p_payload", {{"text", "mine"}}}, {"p_request_id", "s"}});
  {
    std::FILE* f = std::fopen(seer->db_path().c_str(), "wb");
    if (!f) return 0;
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
  }
  Json seen = seer->call_now("server_time", Json::object());
  auto fresh = host("F", "u1");
  Json seen_fresh = fresh->call_now("server_time", Json::object());
  if (readable && jbool(seen, "ok") != jbool(seen_fresh, "ok")) fuzz::broken("a read of what changed and a whole read disagree on the answer");
  if (readable && jbool(seen, "ok") && !(std::as_const(*seer).db() == std::as_const(*fresh).db()))
    fuzz::broken("a read of what changed holds another database than a whole read");
  return 0;
}

