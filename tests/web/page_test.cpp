// The browser build in headless Chromium: the page runs the program (its scripted runs print
// their results on the console), and the page bridge, storage and WebCrypto checks that need
// a real page run there as the "page_bridge" scripted run.
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "engine/gfx/image.hpp"
#include "support/temp_dir.hpp"
#include "web/browser.hpp"

namespace tw::webtest {
namespace {

std::string lines(const std::vector<std::string>& v) {
  std::string out;
  for (const std::string& s : v) out += "  " + s + "\n";
  return out;
}

// The page's own timing: printed, and kept in build-art/web/timing.txt for tools/test.sh to show.
void record(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::ofstream(std::string(TANSY_SOURCE_DIR) + "/build-art/web/timing.txt", std::ios::app) << line << "\n";
}

std::string format(const char* fmt, double a, double b, double c, double d = 0.0) {
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, a, b, c, d);
  return buf;
}

class InBrowser : public ::testing::Test {
 public:
  Browser browser;

  void SetUp() override {
    const std::string folder = page_folder();
    if (folder.empty()) {
      if (page_required()) FAIL() << "no browser build (build-web/web/index.html): build it first";
      GTEST_SKIP() << "no browser build (build-web/web/index.html); tools/test.sh builds it";
    }
    if (!browser.start(folder)) {
      if (browser.browser_unavailable()) GTEST_SKIP() << browser.error();
      FAIL() << browser.error();
    }
  }

  // Opens the page on a scripted run and waits for its last line.
  Tab* run(const std::string& name, const std::string& extra_query = "") {
    Tab* tab = browser.open("?autotest=" + name + extra_query);
    EXPECT_NE(tab, nullptr) << browser.error();
    if (!tab) return nullptr;
    // The run's last line: "NAME: N passed, M failed".
    const bool ended = browser.wait_for([&] { return !result_line(tab, name).empty(); }, 120.0);
    EXPECT_TRUE(ended) << "the page said:\n" << lines(tab->console);
    return tab;
  }
  static std::string result_line(const Tab* tab, const std::string& name) {
    for (const std::string& line : tab->console)
      if (line.rfind(name + ": ", 0) == 0 && line.find(" passed, ") != std::string::npos) return line;
    return "";
  }
  static bool said(const Tab* tab, const std::string& text) {
    for (const std::string& line : tab->console)
      if (line == text) return true;
    return false;
  }
};

TEST_F(InBrowser, TheStartupRunPassesInThePageAndItsFrameIsOnTheCanvas) {
  Tab* tab = run("startup");
  ASSERT_NE(tab, nullptr);
  EXPECT_TRUE(said(tab, "startup: 3 passed, 0 failed")) << lines(tab->console);
  EXPECT_TRUE(browser.wait_for([&] { return browser.evaluate(tab, "tansywickPage.timing.exitCode") == Json(0); }, 10.0));
  EXPECT_TRUE(tab->exceptions.empty()) << lines(tab->exceptions);
  EXPECT_TRUE(tab->console_errors.empty()) << lines(tab->console_errors);

  // WebGL drew the title screen over the whole page, whose own background is blue: the sky's
  // top band in the top left corner, the grass in the bottom right one.
  ASSERT_TRUE(browser.screenshot(tab, "startup"));
  gfx::Image shot;
  ASSERT_TRUE(gfx::load_png(std::string(TANSY_SOURCE_DIR) + "/build-art/web/startup.png", shot));
  EXPECT_EQ(shot.width, 1280);
  EXPECT_EQ(shot.height, 720);
  for (auto [x, y, rgb] : {std::tuple{5, 5, 0xf7d9c4u}, std::tuple{1270, 710, 0x9fc47fu}})
    EXPECT_EQ(shot.pixel(x, y) >> 8, rgb) << "at " << x << "," << y;

  // The page's own timing (printed for the record, never asserted).
  const Json timing = browser.evaluate(tab, "tansywickPage.timing");
  const double frames = jnum(timing, "frames");
  record(format("web startup: first frame %.0f ms after the page began; %.0f frames, mean work %.2f ms, worst %.2f ms",
                jnum(timing, "firstFrameMs"), frames, frames > 0 ? jnum(timing, "workMs") / frames : 0.0,
                jnum(timing, "worstMs")));
}

// A desktop scripted run played in the page on the offline sandbox, each sandbox call through
// the page's Web Lock: it passes with nothing on the console's error side, its last picture is
// drawn by WebGL (many colours, not one cleared canvas), and the page's timing is recorded.
void play_in_page(InBrowser& t, Browser& browser, const std::string& name, const std::string& label) {
  Tab* tab = t.run(name, "&profile=A&backend=local");
  ASSERT_NE(tab, nullptr);
  const std::string result = InBrowser::result_line(tab, name);
  EXPECT_TRUE(result.size() > 0 && result.find(" passed, 0 failed") != std::string::npos) << lines(tab->console);
  EXPECT_TRUE(tab->exceptions.empty()) << lines(tab->exceptions);
  EXPECT_TRUE(tab->console_errors.empty()) << lines(tab->console_errors);

  ASSERT_TRUE(browser.screenshot(tab, name));
  gfx::Image shot;
  ASSERT_TRUE(gfx::load_png(std::string(TANSY_SOURCE_DIR) + "/build-art/web/" + name + ".png", shot));
  std::set<uint32_t> colours;
  for (int y = 0; y < shot.height; y += 8)
    for (int x = 0; x < shot.width; x += 8) colours.insert(shot.pixel(x, y));
  EXPECT_GT(colours.size(), 16u);

  const Json timing = browser.evaluate(tab, "tansywickPage.timing");
  const double frames = jnum(timing, "frames");
  record(format(("web " + label + ": %.0f frames, mean work %.2f ms, worst %.2f ms").c_str(), frames,
                frames > 0 ? jnum(timing, "workMs") / frames : 0.0, jnum(timing, "worstMs")));
}

// A new player's way in: signed in, a character and a world made, every area entered and
// walked by keys and by clicks.
TEST_F(InBrowser, TheWorldWalkRunPlaysOnTheSandboxInThePage) { play_in_page(*this, browser, "world_walk", "world walk"); }

// The HUD on a new player's world: its pills and buttons, the keys that open panels, the
// Interact button and the stick.
TEST_F(InBrowser, TheHudTourRunPlaysInThePage) { play_in_page(*this, browser, "hud_tour", "HUD tour"); }

// Keys as the player's keyboard makes them, through the page's own key events: the run names
// the key, this holds it for half a second and lets go.
TEST_F(InBrowser, KeysPressedInThePageWalkThePlayer) {
  Tab* tab = browser.open("?autotest=page_keys&profile=A&backend=local");
  ASSERT_NE(tab, nullptr) << browser.error();
  const std::string asked = "page_keys: press ";
  std::string code;
  ASSERT_TRUE(browser.wait_for(
      [&] {
        for (const std::string& line : tab->console)
          if (line.rfind(asked, 0) == 0) code = line.substr(asked.size());
        return !code.empty();
      },
      120.0))
      << lines(tab->console);
  const std::map<std::string, std::string> key_of = {
      {"KeyD", "d"}, {"KeyA", "a"}, {"ArrowDown", "ArrowDown"}, {"ArrowUp", "ArrowUp"}};
  ASSERT_TRUE(key_of.count(code)) << code;
  browser.key_down(tab, code, key_of.at(code));
  browser.wait_for([] { return false; }, 0.5);
  browser.key_up(tab, code, key_of.at(code));
  ASSERT_TRUE(browser.wait_for([&] { return !result_line(tab, "page_keys").empty(); }, 60.0)) << lines(tab->console);
  EXPECT_NE(result_line(tab, "page_keys").find(" passed, 0 failed"), std::string::npos) << lines(tab->console);
  EXPECT_TRUE(tab->exceptions.empty()) << lines(tab->exceptions);
  EXPECT_TRUE(tab->console_errors.empty()) << lines(tab->console_errors);
}

// One tab per profile plays: a second tab of profile A finds the lock busy and takes the game
// over, the first is then replaced; a tab of profile B owns a lock of its own meanwhile.
TEST_F(InBrowser, ASecondTabOfAProfileTakesTheGameOverAndAnotherProfileHasItsOwnLock) {
  auto ended = [&](Tab* tab) {
    return browser.wait_for([&] { return !result_line(tab, "page_tab").empty(); }, 120.0);
  };
  auto passed = [&](Tab* tab) { return result_line(tab, "page_tab").find(" passed, 0 failed") != std::string::npos; };
  Tab* first = browser.open("?autotest=page_tab&profile=A&wait=1");
  ASSERT_NE(first, nullptr) << browser.error();
  ASSERT_TRUE(browser.wait_console(first, "page_tab: state owner", 120.0)) << lines(first->console);

  Tab* second = browser.open("?autotest=page_tab&profile=A&take=1");
  ASSERT_NE(second, nullptr) << browser.error();
  ASSERT_TRUE(ended(second)) << lines(second->console);
  EXPECT_TRUE(passed(second)) << lines(second->console);
  // The first tab's lock state changed on the message while it sat in the background, where
  // the browser gives it no frames: in front again, its program sees it.
  EXPECT_EQ(browser.evaluate(first, "tansywickTab.state"), Json("replaced"));
  browser.call("Page.bringToFront", Json::object(), first);
  ASSERT_TRUE(ended(first)) << lines(first->console);
  EXPECT_TRUE(passed(first)) << lines(first->console);
  EXPECT_TRUE(said(first, "page_tab: state replaced")) << lines(first->console);

  Tab* other = browser.open("?autotest=page_tab&profile=B");
  ASSERT_NE(other, nullptr) << browser.error();
  ASSERT_TRUE(ended(other)) << lines(other->console);
  EXPECT_TRUE(passed(other)) << lines(other->console);
  for (Tab* tab : {first, second, other}) {
    EXPECT_TRUE(tab->exceptions.empty()) << lines(tab->exceptions);
    EXPECT_TRUE(tab->console_errors.empty()) << lines(tab->console_errors);
  }
}

// Tabs of profiles A and B saving in turns on one sandbox in the page's storage: the browser
// gives frames only to the tab in front, so the turns are which tab is in front. Each save runs
// under the sandbox's Web Lock with the file read afresh, so neither tab's saves are lost.
TEST_F(InBrowser, TwoProfilesSavingInTurnsOnOneSandboxLoseNothing) {
  Tab* a = browser.open("?autotest=page_sandbox&profile=A&other=B&n=12");
  ASSERT_NE(a, nullptr) << browser.error();
  Tab* b = browser.open("?autotest=page_sandbox&profile=B&other=A&n=12");
  ASSERT_NE(b, nullptr) << browser.error();
  auto ended = [&](Tab* tab) { return !result_line(tab, "page_sandbox").empty(); };
  for (int turn = 0; turn < 120 && !(ended(a) && ended(b)); ++turn) {
    Tab* front = turn % 2 == 0 ? a : b;
    browser.call("Page.bringToFront", Json::object(), front);
    browser.wait_for([] { return false; }, 0.25);
  }
  for (Tab* tab : {a, b}) {
    ASSERT_TRUE(ended(tab)) << lines(tab->console);
    EXPECT_NE(result_line(tab, "page_sandbox").find(" passed, 0 failed"), std::string::npos) << lines(tab->console);
    EXPECT_TRUE(tab->exceptions.empty()) << lines(tab->exceptions);
    EXPECT_TRUE(tab->console_errors.empty()) << lines(tab->console_errors);
  }
}

// Hosted play from two pages against the service on loopback, which lets the page's origin
// call it: A and B sign up by e-mail, A makes a world and an invite, B joins it, and each
// sees the other's presence on the world's realtime channel.
TEST_F(InBrowser, TwoPagesPlayHostedTogetherAgainstTheService) {
  testing::TempDir data;
  std::string origin = browser.base_url();
  origin.pop_back();  // no trailing "/"
  ::setenv("TANSYWICK_SERVICE_PORT", "0", 1);
  ::setenv("TANSYWICK_SERVICE_DATA_DIR", data.path.c_str(), 1);
  ::setenv("TANSYWICK_SERVICE_RESOURCE_ROOT", TANSY_SOURCE_DIR, 1);
  ::setenv("TANSYWICK_SERVICE_PASSWORD_ITERATIONS", "1000", 1);
  ::setenv("TANSYWICK_SERVICE_CORS_ORIGINS", origin.c_str(), 1);
  Child service;
  ASSERT_TRUE(spawn(service, {TANSY_SERVICE_BIN}, true));
  std::string said;
  int port = 0;
  browser.wait_for(
      [&] {
        char buf[512];
        pollfd p{service.out_fd, POLLIN, 0};
        if (::poll(&p, 1, 0) > 0) {
          const ssize_t n = ::read(service.out_fd, buf, sizeof buf);
          if (n > 0) said.append(buf, size_t(n));
        }
        const size_t at = said.find("listening on 127.0.0.1:");
        if (at != std::string::npos && said.find('\n', at) != std::string::npos)
          port = std::atoi(said.c_str() + at + 23);
        return port > 0;
      },
      20.0);
  ASSERT_GT(port, 0) << said;
  const std::string service_url = "http://127.0.0.1:" + std::to_string(port);
  const std::string hosted = "&supabase_url=" + service_url + "&supabase_anon_key=tansywick-public-key&api_base_url=" + service_url;

  Tab* a = browser.open("?autotest=page_hosted&profile=A&email=wren@example.com" + hosted);
  ASSERT_NE(a, nullptr) << browser.error();
  const std::string asked = "page_hosted: invite ";
  std::string code;
  ASSERT_TRUE(browser.wait_for(
      [&] {
        for (const std::string& line : a->console)
          if (line.rfind(asked, 0) == 0) code = line.substr(asked.size());
        return !code.empty() || !result_line(a, "page_hosted").empty();
      },
      120.0))
      << lines(a->console);
  ASSERT_FALSE(code.empty()) << lines(a->console);

  Tab* b = browser.open("?autotest=page_hosted&profile=B&email=ash@example.com&invite=" + code + hosted);
  ASSERT_NE(b, nullptr) << browser.error();
  auto ended = [&](Tab* tab) { return !result_line(tab, "page_hosted").empty(); };
  // The browser gives frames only to the tab in front: they take turns.
  for (int turn = 0; turn < 240 && !(ended(a) && ended(b)); ++turn) {
    browser.call("Page.bringToFront", Json::object(), turn % 2 == 0 ? a : b);
    browser.wait_for([] { return false; }, 0.25);
  }
  for (Tab* tab : {a, b}) {
    ASSERT_TRUE(ended(tab)) << lines(tab->console);
    EXPECT_NE(result_line(tab, "page_hosted").find(" passed, 0 failed"), std::string::npos) << lines(tab->console);
    EXPECT_TRUE(tab->exceptions.empty()) << lines(tab->exceptions);
    EXPECT_TRUE(tab->console_errors.empty()) << lines(tab->console_errors);
  }
}

// The bridge's own checks, in two pages of one origin: the second reads the file the first
// wrote in the per-user folder (the page's storage), and the address is cleaned of the
// sign-in return's code and state.
TEST_F(InBrowser, ThePageBridgeChecksPassAndASecondPageReadsTheFirstPagesFile) {
  const std::string token = std::to_string(::getpid());
  for (const char* mode : {"write", "read"}) {
    Tab* tab = run("page_bridge", std::string("&lang=fr&code=c1&state=s1&files=") + mode + "&token=" + token + "#frag");
    ASSERT_NE(tab, nullptr);
    const std::string result = result_line(tab, "page_bridge");
    EXPECT_TRUE(result.size() > 0 && result.find(" passed, 0 failed") != std::string::npos) << mode << ", the page said:\n" << lines(tab->console);
    EXPECT_TRUE(tab->exceptions.empty()) << lines(tab->exceptions);
    EXPECT_TRUE(tab->console_errors.empty()) << lines(tab->console_errors);
    browser.close(tab);
  }
}

}  // namespace
}  // namespace tw::webtest
