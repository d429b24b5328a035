/*
 * Checks how settings from an env file, environment variables, command-line arguments and a
 * browser page query merge into one Config, and how the user data directory is chosen. A case
 * fills a Sources value, make() turns it into a ConfigInput and builds the Config, and the case
 * then compares the cleaned values with what it expects. Log messages above or below Info level
 * land in a shared list during the run, so fallbacks can be checked by their warnings as well as
 * by their results. The directory test works on the real process environment instead, and guards
 * put its variables back.
 */
#include "core/config.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <map>
#include <string>
#include <vector>

#include "core/log.hpp"
#include "core/user_dir.hpp"
#include "core/web_platform.hpp"
#include "support/temp_dir.hpp"

// Cases name only the sources they set; the rest stay empty on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace tw {
namespace {

// Cases fill this with designated initializers, which C++ requires in declaration order, so moving
// a field here breaks calls such as the ones naming env before args before dev.
struct Sources {
  std::string env_text;                      // written to a temporary env file when not empty
  std::map<std::string, std::string> env;    // TANSYWICK_ variables
  std::vector<std::string> args;
  std::map<std::string, std::string> query;  // page query
  bool dev = true;
  bool web = false;
};

// GoogleTest builds a new fixture for each test, so the warnings and the temporary directory start
// empty per test. Within one test the warnings pile up over repeated make() calls, so loops clear
// them first.
class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sink is process-wide and this lambda holds the fixture's address, so the previous sink
    // has to be back before the fixture is destroyed.
    old_sink = log::set_sink([this](log::Level lv, const std::string& m) {
      if (lv != log::Level::Info) warnings.push_back(m);
    });
  }
  void TearDown() override {
    log::set_sink(old_sink);
  }

  // Builds a Config from the given sources alone. The environment lookup is replaced by the map,
  // so variables set on the host machine cannot change a result.
  Config make(const Sources& s) {
    ConfigInput in;
    if (!s.env_text.empty()) {
      in.env_file = (dir / "app.env").string();
      // The temporary stream closes at the end of this statement, so the text is on disk before
      // Config reads it. Opening also truncates, so a second call in the same test replaces the
      // earlier file.
      std::ofstream(in.env_file) << s.env_text;
    } else {
      // Points at a path that does not exist rather than at app.env, which an earlier call in the
      // same test may have written.
      in.env_file = (dir / "missing.env").string();
    }
    auto env = s.env;
    // The map is captured by value, so the callback stays valid even though the Sources argument
    // is often a temporary.
    in.getenv = [env](const std::string& name) -> std::optional<std::string> {
      auto it = env.find(name);
      // Unset and set-to-empty must stay distinct: an empty value overrides lower sources, while
      // nullopt lets them through.
      if (it == env.end()) return std::nullopt;
      return it->second;
    };
    in.args = s.args;
    in.page_query = s.query;
    in.dev_build = s.dev;
    in.web = s.web;
    return Config(in);
  }

  // Must stay declared before dir, because members are initialized in declaration order and dir
  // copies its path.
  testing::TempDir temp;
  const std::filesystem::path dir = temp.path;
  log::Sink old_sink;
  std::vector<std::string> warnings;
};

TEST_F(ConfigTest, DefaultsWithNothingConfigured) {
  Config c = make({});
  EXPECT_EQ(c.backend_mode(), "local");
  EXPECT_TRUE(c.is_local());
  EXPECT_EQ(c.profile(), "A");
  EXPECT_EQ(c.sandbox(), "world");
  EXPECT_EQ(c.auth_providers(), std::vector<std::string>{"google"});
  EXPECT_TRUE(c.auth_enabled("google"));
  EXPECT_FALSE(c.auth_enabled("email"));
  EXPECT_EQ(c.privacy_policy_url(), "");
  EXPECT_EQ(c.account_deletion_url(), "");
  EXPECT_FALSE(c.autojoin());
  EXPECT_EQ(c.app_version(), "0.1.0");
  EXPECT_EQ(Config::PROTOCOL, 7);
  EXPECT_FALSE(c.platform_id().empty());
  // An absent env file is normal and must not produce a warning.
  EXPECT_TRUE(warnings.empty());
}

TEST_F(ConfigTest, EnvFileLines) {
  Config c = make({.env_text =
                       "# a comment\n"
                       "  BACKEND_MODE =  \"local\"  \n"
                       "#SANDBOX=ignored\n"
                       "no equals sign here\n"
                       "\n"
                       "AUTOTEST=\"abc'\n"
                       "SANDBOX=first\n"
                       "SANDBOX='second'\n"
                       "PROFILE==x\n"});
  EXPECT_EQ(c.backend_mode(), "local");
  EXPECT_EQ(c.raw_values().at("AUTOTEST"), "\"abc'");  // mixed quotes are kept
  EXPECT_EQ(c.autotest(), "\"abc'");
  EXPECT_EQ(c.sandbox(), "second");  // a later line wins
  EXPECT_EQ(c.raw_values().at("PROFILE"), "=x");  // split at the first "="
  // The raw value "=x" is not a valid profile name, so the cleaned accessor falls back to A while
  // raw_values() keeps the text as read.
  EXPECT_EQ(c.profile(), "A");
  EXPECT_EQ(c.raw_values().count("#SANDBOX"), 0u);
}

// Outer whitespace goes first, then one pair of quotes if both ends match. A lone quote has no
// partner and stays, so K=" gives a one-character value.
TEST_F(ConfigTest, ParseEnvTextQuotes) {
  struct Case {
    std::string line, value;
  } cases[] = {
      {"K=\"v\"", "v"},   {"K='v'", "v"}, {"K=\"\"", ""}, {"K=\"", "\""},
      {"K='v\"", "'v\""}, {"K= a b ", "a b"}, {"K=\"a\\nb\"", "a\\nb"},  // nothing unescaped
      {"K=\r", ""},  // CRLF files
  };
  for (const auto& c : cases) {
    auto m = Config::parse_env_text(c.line);
    // Checked before the lookup below, since operator[] would insert an empty string for a missing
    // key and let the cases that expect an empty value pass.
    ASSERT_EQ(m.count("K"), 1u) << c.line;
    EXPECT_EQ(m["K"], c.value) << c.line;
  }
}

// Sources rank from env file to environment to arguments to page query. AUTOTEST shows the chain:
// the file says "file", the environment entry is not read, and the argument makes it "arg".
TEST_F(ConfigTest, PrecedenceRisesBySource) {
  Sources s;
  s.env_text = "SUPABASE_URL=https://file.example\nAUTOTEST=file\nDEV_AUTH=file\n";
  s.env = {{"TANSYWICK_SUPABASE_URL", "https://env.example/"},
           {"TANSYWICK_DEV_AUTH", ""},  // set to empty still overrides
           {"TANSYWICK_AUTOTEST", "env"},  // not one of the nine keys: ignored
           {"SUPABASE_ANON_KEY", "unprefixed"}};
  s.args = {"--autotest=arg", "plain", "-x=1", "--flag"};
  Config c = make(s);
  EXPECT_EQ(c.supabase_url(), "https://env.example");
  EXPECT_EQ(c.supabase_anon_key(), "");
  EXPECT_EQ(c.dev_auth(), "");
  EXPECT_EQ(c.autotest(), "arg");
  EXPECT_EQ(c.raw_values().count("FLAG"), 0u);
  EXPECT_EQ(c.raw_values().count("PLAIN"), 0u);

  // A development browser build lets the page query win over everything, for its ten keys.
  s.web = true;
  // The last two entries are not among the keys a page may set, so autojoin stays false and the
  // policy address stays empty below.
  s.query = {{"autotest", "page"}, {"profile", "c"}, {"autojoin", "1"}, {"privacy_policy_url", "x"}};
  Config w = make(s);
  EXPECT_EQ(w.autotest(), "page");
  EXPECT_EQ(w.profile(), "C");
  EXPECT_FALSE(w.autojoin());
  EXPECT_EQ(w.privacy_policy_url(), "");

  // A release build ignores the page query and DEV_AUTH.
  s.dev = false;
  // Set to a non-empty value so that the empty result below comes from the release build and not
  // from the earlier empty override.
  s.env["TANSYWICK_DEV_AUTH"] = "email";
  Config r = make(s);
  EXPECT_EQ(r.autotest(), "arg");
  EXPECT_EQ(r.profile(), "A");
  EXPECT_EQ(r.dev_auth(), "");
  EXPECT_FALSE(r.is_dev_build());
}

// A page that answers only its query.
struct QueryPage : WebPage {
  std::map<std::string, std::string> query;
  Json eval(const std::string&) override { return Json(); }
  std::string page_url(const std::vector<std::string>&) override { return ""; }
  std::map<std::string, std::string> query_params() override { return query; }
  void strip_query_params(const std::vector<std::string>&) override {}
  void navigate(const std::string&) override {}
  void reload() override {}
  std::string store_get(const std::string&) override { return ""; }
  void store_set(const std::string&, const std::string&) override {}
  void store_remove(const std::string&) override {}
  void keepalive_post(const std::string&, const std::vector<std::string>&, const Json&) override {}
};

TEST_F(ConfigTest, ProcessInputCarriesThePageQuery) {
  EXPECT_TRUE(ConfigInput::from_process().page_query.empty());
  QueryPage page;
  page.query = {{"profile", "b"}, {"sandbox", "demo"}};
  WebPlatform::install(&page);
  ConfigInput in = ConfigInput::from_process();
  // Uninstalled right after the read because the platform was given a pointer to a local object.
  // The input already holds its own copy of the query.
  WebPlatform::install(nullptr);
  EXPECT_EQ(in.page_query, page.query);
  // The development browser build is where it takes effect.
  in.env_file.clear();
  // A null lookup function is accepted and simply means that there is no environment source.
  in.getenv = nullptr;
  in.dev_build = true;
  in.web = true;
  Config c(in);
  EXPECT_EQ(c.profile(), "B");
  EXPECT_EQ(c.sandbox(), "demo");
}

// Names are trimmed and checked, then a profile is upper-cased and a sandbox lower-cased. Eight
// characters pass as a profile and nine do not. Autojoin is compared exactly, so "TRUE" and " yes"
// count as off, without a warning.
TEST_F(ConfigTest, ProfileSandboxAndAutojoinCleaning) {
  struct Case {
    std::string arg, profile, sandbox;
    bool autojoin, warns;
  } cases[] = {
      {"--profile=b", "B", "world", false, false},
      {"--profile=ab-c", "A", "world", false, true},
      {"--profile=abcdefghi", "A", "world", false, true},
      {"--profile=abcdefgh", "ABCDEFGH", "world", false, false},
      {"--profile=", "A", "world", false, true},
      {"--profile=9a", "A", "world", false, true},
      {"--profile= b ", "B", "world", false, false},
      {"--sandbox=Test_1", "A", "test_1", false, false},
      {"--sandbox=1x", "A", "world", false, true},
      {"--sandbox=caf\xc3\xa9", "A", "world", false, true},
      {"--autojoin=1", "A", "world", true, false},
      {"--autojoin=yes", "A", "world", true, false},
      {"--autojoin=true", "A", "world", true, false},
      {"--autojoin=TRUE", "A", "world", false, false},
      {"--autojoin= yes", "A", "world", false, false},
  };
  for (const auto& c : cases) {
    warnings.clear();
    Config cfg = make({.args = {c.arg}});
    EXPECT_EQ(cfg.profile(), c.profile) << c.arg;
    EXPECT_EQ(cfg.sandbox(), c.sandbox) << c.arg;
    EXPECT_EQ(cfg.autojoin(), c.autojoin) << c.arg;
    // A bad name falls back with one warning that names the setting.
    ASSERT_EQ(warnings.size(), c.warns ? 1u : 0u) << c.arg;
    if (c.warns) EXPECT_NE(warnings[0].find(c.arg.find("profile") != std::string::npos ? "PROFILE" : "SANDBOX"),
                           std::string::npos) << warnings[0];
  }
}

// The warning carries the option name without its value, so --profil=B is reported as --profil.
// Known flags without a value, such as --help, stay silent.
TEST_F(ConfigTest, UnknownOptionsAreNamedOnceAndNeverStopPlay) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> warned;
    std::string backend;
  } cases[] = {
      {{"--engine-demo", "--help", "--version", "--profile=B"}, {}, "local"},
      {{"--profil=B"}, {"Unknown option ignored: --profil"}, "local"},
      {{"-v"}, {"Unknown option ignored: -v"}, "local"},
      {{"stray"}, {"Unknown option ignored: stray"}, "local"},
      {{"--fullscreen"}, {"Unknown option ignored: --fullscreen"}, "local"},
      {{"--backend=LOCAL"}, {}, "local"},
  };
  for (const Case& c : cases) {
    warnings.clear();
    Config cfg = make({.args = c.args});
    EXPECT_EQ(warnings, c.warned) << c.args[0];
    EXPECT_EQ(cfg.backend_mode(), c.backend) << c.args[0];
  }
  // The setting after an unknown one still counts.
  EXPECT_EQ(make({.args = {"--nope=1", "--profile=B"}}).profile(), "B");
}

// The list is split at commas, trimmed and lower-cased, and order is kept. In the first case the
// second email is dropped as a duplicate and apple as unknown. When nothing usable is left, google
// is the fallback.
TEST_F(ConfigTest, AuthProviders) {
  struct Case {
    std::string value;
    std::vector<std::string> want;
  } cases[] = {
      {"Email, google,email,apple", {"email", "google"}},
      {"apple", {"google"}},
      {"", {"google"}},
      {",,EMAIL,,", {"email"}},
      {"google email", {"google"}},  // one piece that is neither
  };
  for (const auto& c : cases) {
    Config cfg = make({.env = {{"TANSYWICK_AUTH_PROVIDERS", c.value}}});
    EXPECT_EQ(cfg.auth_providers(), c.want) << c.value;
  }
}

TEST_F(ConfigTest, BackendSelection) {
  std::map<std::string, std::string> hosted = {{"TANSYWICK_SUPABASE_URL", "https://x.example/"},
                                               {"TANSYWICK_SUPABASE_ANON_KEY", "anon"}};
  // No mode is set here: having both the address and the key is enough to select supabase.
  Config auto_hosted = make({.env = hosted});
  EXPECT_EQ(auto_hosted.supabase_url(), "https://x.example");
  EXPECT_EQ(auto_hosted.backend_mode(), "supabase");
  EXPECT_FALSE(auto_hosted.is_local());

  auto env2 = hosted;
  env2["TANSYWICK_BACKEND_MODE"] = "supabase";
  Config forced_local = make({.env = env2, .args = {"--backend=local"}});
  EXPECT_EQ(forced_local.backend_mode(), "local");

  // BACKEND wins over BACKEND_MODE whichever source is higher.
  Config file_backend = make({.env_text = "BACKEND=Local\n", .args = {"--backend-mode=supabase"}});
  EXPECT_EQ(file_backend.backend_mode(), "local");
  // The list covers the three builds above. The last one has no address or key, yet stays silent
  // because BACKEND had already settled on local. It also has to be empty for the count of one
  // below.
  EXPECT_TRUE(warnings.empty());

  Config missing_key = make({.args = {"--backend-mode=supabase"}});
  EXPECT_EQ(missing_key.backend_mode(), "local");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0],
            "Supabase selected but SUPABASE_URL / SUPABASE_ANON_KEY are empty; falling back to the offline "
            "sandbox.");

  // A mode other than the two known ones is trimmed, lower-cased and passed through as it is, with
  // no fallback to local.
  Config other = make({.args = {"--backend= Hosted "}});
  EXPECT_EQ(other.backend_mode(), "hosted");
  EXPECT_FALSE(other.is_local());
}

// The base address is trimmed and loses its trailing slash before the page paths are added, which
// avoids a double slash.
TEST_F(ConfigTest, DerivedUrls) {
  Config base = make({.env = {{"TANSYWICK_API_BASE_URL", " https://api.example/ "}}});
  EXPECT_EQ(base.api_base_url(), "https://api.example");
  EXPECT_EQ(base.privacy_policy_url(), "https://api.example/privacy");
  EXPECT_EQ(base.account_deletion_url(), "https://api.example/delete-account");

  Config given = make({.env = {{"TANSYWICK_API_BASE_URL", "https://api.example/"},
                               {"TANSYWICK_PRIVACY_POLICY_URL", " https://p.example "},
                               {"TANSYWICK_ACCOUNT_DELETION_URL", ""}}});
  EXPECT_EQ(given.privacy_policy_url(), " https://p.example ");  // as given, not trimmed
  // Set to empty counts as given, so the address is not derived from the base. Only an unset
  // variable is.
  EXPECT_EQ(given.account_deletion_url(), "");
}

TEST_F(ConfigTest, DescribeNeverShowsSecrets) {
  Config c = make({.env = {{"TANSYWICK_SUPABASE_URL", "https://proj.example/"},
                           {"TANSYWICK_SUPABASE_ANON_KEY", "sekrit-anon-key"},
                           {"TANSYWICK_GOOGLE_WEB_CLIENT_ID", "client-id-123"}},
                   .args = {"--profile=B"}});
  EXPECT_EQ(c.describe(), "backend=supabase profile=B dev=true url=https://proj.example");

  // The same marker word sits in both the address query and the key, so one search covers both.
  // User info, query and fragment are cut from the address, while the path /v1 stays.
  Config tricky = make({.env = {{"TANSYWICK_SUPABASE_URL", "https://user:pw@proj.example/v1?apikey=sekrit#t"},
                                {"TANSYWICK_SUPABASE_ANON_KEY", "sekrit"}},
                        .dev = false});
  std::string d = tricky.describe();
  EXPECT_EQ(d.find("sekrit"), std::string::npos) << d;
  EXPECT_EQ(d.find("pw"), std::string::npos) << d;
  EXPECT_EQ(d, "backend=supabase profile=A dev=false url=https://proj.example/v1");
}

// Puts an environment variable back as it was.
struct EnvGuard {
  std::string name;
  std::optional<std::string> old;
  // Copies the value at once, because the pointer from getenv may stop being valid after a later
  // setenv. A variable that was not set leaves old empty.
  explicit EnvGuard(const char* n) : name(n) {
    if (const char* v = std::getenv(n)) old = v;
  }
  // A variable that was unset before is removed again rather than set to an empty string, since
  // code reading it can tell the two apart.
  ~EnvGuard() {
    if (old)
      setenv(name.c_str(), old->c_str(), 1);
    else
      unsetenv(name.c_str());
  }
};

TEST(UserDataDir, FollowsXdgThenHomeAndCanBeOverridden) {
  // Both guards must exist before the first setenv, or they would record the test's own values as
  // the ones to restore.
  EnvGuard xdg("XDG_DATA_HOME"), home("HOME");
  setenv("XDG_DATA_HOME", "/tmp/xdg-test", 1);
  setenv("HOME", "/tmp/home-test", 1);
  EXPECT_EQ(default_user_data_dir(), "/tmp/xdg-test/tansywick");
  setenv("XDG_DATA_HOME", "relative/path", 1);  // not absolute: ignored, as the XDG rules say
  EXPECT_EQ(default_user_data_dir(), "/tmp/home-test/.local/share/tansywick");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(default_user_data_dir(), "/tmp/home-test/.local/share/tansywick");

  std::string before = user_data_dir();
  testing::TempDir temp;
  // This subdirectory does not exist yet, so the check below proves that ensure_user_data_dir()
  // creates it.
  const auto dir = temp.path / "nested";
  set_user_data_dir(dir.string());
  EXPECT_EQ(user_path("settings_A.cfg"), (dir / "settings_A.cfg").string());
  EXPECT_TRUE(ensure_user_data_dir());
  EXPECT_TRUE(std::filesystem::is_directory(dir));
  set_user_data_dir(before);
}

}  // namespace
}  // namespace tw
