// The entry screens drawn through the real GLES2 renderer off-screen, as the router opens
// them, and compared with the pictures kept under tests/ui/golden. Like the widget gallery
// they use the plain fallbacks and the built-in font, so new art never moves them;
// TANSY_GALLERY_ART=1 draws them with the packaged art instead, only to look at.
#include <gtest/gtest.h>

#include "ui_render/session_golden.hpp"

namespace tw {
namespace {

TEST(EntryScreens, TheTitleScreenMatchesItsGoldenPicture) {
  check_session_golden("title_screen", [](uitest::Session& s) {
    s.router->go("title");
    ASSERT_TRUE(s.settled_on("title"));
    ASSERT_TRUE(s.until([&] { return s.find_text("Play (offline sandbox, profile A)") != nullptr; }, 3.0));
  });
}

TEST(EntryScreens, TheCharacterCreatorMatchesItsGoldenPicture) {
  check_session_golden("character_creator", [](uitest::Session& s) {
    s.router->go("character");
    ASSERT_TRUE(s.settled_on("character"));
  });
}

}  // namespace
}  // namespace tw
