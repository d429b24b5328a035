/*
 * Exercises a settings store that keeps one file per profile in a given directory. Loading fills
 * values from the file or the defaults and fires loaded; a change that is accepted writes the file
 * and fires changed. Several tests open a second Settings on the same directory after a change,
 * which proves that the value reached the disk and not just memory. The fixture gives each test
 * its own temporary directory and collects log messages above Info, so that silence can be checked
 * as well.
 */
#include "core/settings.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/log.hpp"
#include "support/temp_dir.hpp"

namespace tw {
namespace {

namespace fs = std::filesystem;

// The sink captures this, so it must be swapped back in TearDown before the fixture is destroyed;
// a later log call would otherwise write into a dead vector.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_sink = log::set_sink([this](log::Level lv, const std::string& m) {
      if (lv != log::Level::Info) warnings.push_back(m);
    });
  }
  void TearDown() override {
    log::set_sink(old_sink);
  }
  std::string read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // The stream is a temporary, so the file is flushed and closed when the statement ends and can
  // be read straight away.
  void write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }

  // Must stay declared before dir, which is initialised from temp.path; members are built in
  // declaration order.
  testing::TempDir temp;
  const fs::path dir = temp.path;
  log::Sink old_sink;
  std::vector<std::string> warnings;
};

TEST_F(SettingsTest, FirstStartAnswersDefaultsAndFirstChangeWritesAllKeys) {
  Settings s(dir.string(), "A");
  int loads = 0;
  // The slot has to be connected before load(), because loaded fires during that call.
  s.loaded.connect([&] { ++loads; });
  s.load();
  EXPECT_EQ(loads, 1);  // listeners read everything once at start-up
  EXPECT_FALSE(fs::exists(s.file_path()));
  ASSERT_EQ(Settings::keys().size(), 16u);
  for (const auto& k : Settings::keys()) EXPECT_EQ(s.get_value(k), Settings::defaults()[k]) << k;
  EXPECT_TRUE(s.get_value("nope").is_null());
  EXPECT_DOUBLE_EQ(s.get_real("music_volume"), 0.7);
  EXPECT_EQ(s.get_text("control_mode"), "joystick");

  std::vector<std::string> changes;
  s.changed.connect([&](const std::string& k) { changes.push_back(k); });
  EXPECT_TRUE(s.set_value("high_contrast", true));
  EXPECT_EQ(changes, std::vector<std::string>{"high_contrast"});
  EXPECT_EQ(loads, 1);

  Settings again(dir.string(), "A");
  again.load();
  EXPECT_TRUE(again.get_bool("high_contrast"));
  std::string text = read(s.file_path());
  // The leading newline demands that the key starts a line, so a key that merely ends with another
  // key's name does not count.
  for (const auto& k : Settings::keys()) EXPECT_NE(text.find("\n" + k + "="), std::string::npos) << k;
  EXPECT_TRUE(warnings.empty());
}

TEST_F(SettingsTest, SameValueNeitherWritesNorSignals) {
  Settings s(dir.string(), "A");
  s.load();
  int signals = 0;
  s.changed.connect([&](const std::string&) { ++signals; });
  // 0.7 is already the value by default. False here means that nothing changed, and no file
  // appears.
  EXPECT_FALSE(s.set_value("music_volume", 0.7));
  EXPECT_FALSE(fs::exists(s.file_path()));
  EXPECT_EQ(signals, 0);
  EXPECT_TRUE(s.set_value("music_volume", 0.5));
  EXPECT_EQ(signals, 1);
}

TEST_F(SettingsTest, OlderFileLoadsItsKeysAndDefaultsForTheRest) {
  // sfx_on=false sits under [other] and so must not reach the settings, while old_key is a key the
  // store does not know; neither counts as damage or causes a warning.
  write(dir / "settings_A.cfg",
        "[settings]\nmusic_volume=0.25\ntutorial_step=4\nold_key=1\n[other]\nsfx_on=false\n");
  Settings s(dir.string(), "A");
  s.load();
  EXPECT_DOUBLE_EQ(s.get_real("music_volume"), 0.25);
  EXPECT_EQ(s.get_int("tutorial_step"), 4);
  EXPECT_TRUE(s.get_bool("sfx_on"));  // only the settings section counts
  EXPECT_DOUBLE_EQ(s.get_real("sfx_volume"), 0.8);
  EXPECT_FALSE(s.loaded_corrupt());
  EXPECT_TRUE(warnings.empty());
}

TEST_F(SettingsTest, ProfilesKeepTheirOwnFiles) {
  Settings a(dir.string(), "A");
  a.load();
  a.set_value("last_email", "a@example.com");
  std::string a_text = read(a.file_path());

  Settings b(dir.string(), "B");
  b.load();
  EXPECT_EQ(b.get_text("last_email"), "");
  b.set_value("last_email", "b@example.com");
  EXPECT_EQ(fs::path(b.file_path()).filename(), "settings_B.cfg");
  // A's file is compared byte for byte with its text from before B's first write.
  EXPECT_EQ(read(a.file_path()), a_text);
}

TEST_F(SettingsTest, ValuesAreClampedOrRefused) {
  Settings s(dir.string(), "A");
  s.load();
  // The rows run in order on one object, so a refused value leaves what the previous row stored:
  // "fly" is refused and "tap" stays, not the default "joystick". Numbers out of range are clamped
  // (1.5 becomes 1.0), and 2.9 is cut to the whole number 2.
  struct Case {
    std::string key;
    Json value;
    Json held;  // what get_value answers afterwards
  } cases[] = {
      {"music_volume", 1.5, 1.0},
      {"sfx_volume", -2, 0.0},
      {"ui_scale", 3.0, 1.4},
      {"ui_scale", 0.1, 0.85},
      {"tutorial_step", 2.9, 2},
      {"tutorial_step", -3, 0},
      {"control_mode", "tap", "tap"},
      {"control_mode", "fly", "tap"},       // refused
      {"music_on", 0, true},                 // wrong type: refused
      {"ambience_volume", "loud", 0.6},      // refused
      {"hints_seen", Json::array(), Json::object()},
  };
  for (const auto& c : cases) {
    s.set_value(c.key, c.value);
    EXPECT_EQ(s.get_value(c.key), c.held) << c.key << " <- " << c.value.dump();
  }
  EXPECT_FALSE(s.set_value("unknown_key", 1));
  EXPECT_TRUE(s.get_value("unknown_key").is_null());
  EXPECT_FALSE(warnings.empty());
}

TEST_F(SettingsTest, CorruptFileGivesDefaultsAndIsKeptAside) {
  // Damage costs as little as possible: one unreadable line leaves music_volume at 0.3, while a
  // broken header leaves its keys in no section and they are lost. 1e999 is beyond the range of a
  // double, so the default 0.7 stands.
  struct Case {
    std::string name, text;
    double music;  // music_volume after loading
  } cases[] = {
      {"garbage", std::string("\x01\x02\xff not a settings file"), 0.7},
      {"bad value", "[settings]\nmusic_volume=0.3\nsfx_volume={oops\n", 0.3},
      {"wrong type", "[settings]\nmusic_volume=\"high\"\n", 0.7},
      {"broken header", "[settings\nmusic_volume=0.3\n", 0.7},
      {"infinite", "[settings]\nmusic_volume=1e999\n", 0.7},
  };
  for (const auto& c : cases) {
    // Clears out the previous row's .bad copy, which could otherwise satisfy the check below.
    temp.clear();
    warnings.clear();
    write(dir / "settings_A.cfg", c.text);
    Settings s(dir.string(), "A");
    s.load();
    EXPECT_TRUE(s.loaded_corrupt()) << c.name;
    EXPECT_EQ(warnings.size(), 1u) << c.name;
    EXPECT_DOUBLE_EQ(s.get_real("music_volume"), c.music) << c.name;
    // Nothing is written until a value changes; then the damaged file is kept beside the new one.
    EXPECT_EQ(read(dir / "settings_A.cfg"), c.text) << c.name;
    // The new value has to differ from the current one, since an equal value writes nothing and
    // would not set the damaged file aside.
    s.set_value("vibration", false);
    EXPECT_EQ(read(dir / "settings_A.cfg.bad"), c.text) << c.name;
    Settings again(dir.string(), "A");
    again.load();
    EXPECT_FALSE(again.loaded_corrupt()) << c.name;
    EXPECT_FALSE(again.get_bool("vibration")) << c.name;
  }
}

TEST_F(SettingsTest, VibrateOnlyOnHandheldsWithVibrationOn) {
  std::vector<int> calls;
  Settings desk(dir.string(), "A", /*mobile=*/false);
  desk.load();
  desk.set_vibrator([&](int ms) { calls.push_back(ms); });
  desk.vibrate(10);
  EXPECT_TRUE(calls.empty());

  Settings phone(dir.string(), "P", /*mobile=*/true);
  phone.load();
  phone.set_vibrator([&](int ms) { calls.push_back(ms); });
  phone.vibrate();
  phone.vibrate(10);
  phone.set_value("vibration", false);
  phone.vibrate(30);
  // vibrate() without an argument asks for 20 ms. The 30 ms call is dropped because vibration was
  // off by then.
  EXPECT_EQ(calls, (std::vector<int>{20, 10}));
}

TEST_F(SettingsTest, HintsRememberWhenShown) {
  Settings s(dir.string(), "A");
  s.load();
  const double t = 1700000000.0;
  EXPECT_TRUE(s.hint_due("damaged", 24, t));
  s.mark_hint("damaged", t);
  // The interval is given in hours and its end is inclusive: one second short of 86400 s the hint
  // stays quiet, and at exactly 86400 s it is due again.
  EXPECT_FALSE(s.hint_due("damaged", 24, t + 24 * 3600 - 1));
  EXPECT_TRUE(s.hint_due("damaged", 24, t + 24 * 3600));
  EXPECT_TRUE(s.hint_due("other", 24, t));

  Settings again(dir.string(), "A");
  again.load();
  // Half an hour is 1800 s and only 60 have passed, so the hint is held back by a time that was
  // read from the file.
  EXPECT_FALSE(again.hint_due("damaged", 0.5, t + 60));
  EXPECT_DOUBLE_EQ(to_num(again.get_value("hints_seen")["damaged"]), t);
}

}  // namespace
}  // namespace tw
