// The page bridge's texts and its answers off the web.
#include <gtest/gtest.h>

#include <string>

#include "core/scheduler.hpp"
#include "core/web_platform.hpp"

namespace tw {
namespace {

// A text pasted raw into page script (or an HTML script element) could end the string or the
// element, or run code: each must come back unchanged and the literal must hold none of them.
TEST(JsLiteral, AwkwardTextsRoundTripAndNothingBreaksOutOfTheLiteral) {
  const std::string texts[] = {"plain",
                               "say \"hi\" and 'bye'",
                               "back\\slash \\\" \\\\",
                               "</script><script>alert(1)</script>",
                               "line\xE2\x80\xA8separator",
                               "para\xE2\x80\xA9separator",
                               std::string("nul\0inside", 10),
                               "tab\tnew\nline\r",
                               "\xF0\x9F\x8C\xB1 sprout",
                               "${x}`",
                               ""};
  for (const std::string& s : texts) {
    const std::string lit = js_literal(s);
    ASSERT_GE(lit.size(), 2u);
    EXPECT_EQ(lit.front(), '"');
    EXPECT_EQ(lit.back(), '"');
    EXPECT_EQ(lit.find('<'), std::string::npos) << lit;
    EXPECT_EQ(lit.find('\n'), std::string::npos) << lit;
    EXPECT_EQ(lit.find('\0'), std::string::npos) << lit;
    EXPECT_EQ(lit.find("\xE2\x80\xA8"), std::string::npos) << lit;
    EXPECT_EQ(lit.find("\xE2\x80\xA9"), std::string::npos) << lit;
    Json back = Json::parse(lit);
    ASSERT_TRUE(back.is_string());
    EXPECT_EQ(back.get<std::string>(), s);
  }
  // Bytes that are not UTF-8 become U+FFFD instead of failing the whole call.
  EXPECT_EQ(Json::parse(js_literal("a\xFF" "b")).get<std::string>(), "a\xEF\xBF\xBD" "b");
}

TEST(WebPlatformOffTheWeb, AnswersAtOnceWithNeutralValues) {
  ASSERT_FALSE(WebPlatform::is_web());
  Scheduler sched;
  EXPECT_EQ(WebPlatform::tab_state(), "owner");
  Task<std::string> settled = WebPlatform::wait_tab_settled(sched, 3.0);
  settled.start();
  ASSERT_TRUE(settled.done());
  EXPECT_EQ(settled.result(), "owner");

  bool ran = false;
  Task<LockAnswer> locked = WebPlatform::run_locked(sched, "tansywick-sandbox-world", 5.0, [&ran] { ran = true; });
  locked.start();
  ASSERT_TRUE(locked.done());
  EXPECT_EQ(locked.result(), LockAnswer::Granted);
  EXPECT_TRUE(ran);
  EXPECT_EQ(WebPlatform::store_get("never"), "");
  EXPECT_EQ(WebPlatform::page_url({"code"}), "");
}

}  // namespace
}  // namespace tw
