/*
 * Runs hashing and encryption in the page and hands the result to a callback. ask() serves all
 * three public methods: it registers a one-shot callback, then sends the page a call ending in
 * that callback's id. Bytes travel as base64 both ways.
 */
#include "engine/platform/web/web_crypto.hpp"

#include "engine/platform/web/web_page.hpp"

namespace tw::platform {

void BrowserCrypto::ask(const char* function, std::vector<std::string> args, Done done) {
  int id = _page.add_callback(
      [done](const Json& answer) {
        std::string bytes;
        // A refusal and undecodable data both reach done as false with an empty string.
        const bool ok = jbool(answer, "ok") && crypto::from_base64(jstr(answer, "data"), bytes);
        done(ok, ok ? bytes : std::string());
      },
      false);
  std::vector<std::string> literals;
  for (const std::string& a : args) literals.push_back(js_literal(crypto::base64(a)));
  literals.push_back(std::to_string(id));
  (void)_page.eval_call(page_call(function, literals));
}

void BrowserCrypto::sha256(const std::string& data, Done done) { ask("sha256", {data}, std::move(done)); }

void BrowserCrypto::seal(const std::string& aad, const std::string& plain, Done done) {
  ask("seal", {aad, plain}, std::move(done));
}

void BrowserCrypto::open(const std::string& aad, const std::string& sealed, Done done) {
  ask("open", {aad, sealed}, std::move(done));
}

}  // namespace tw::platform
