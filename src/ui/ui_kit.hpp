#pragma once
// The widget builders every screen, panel and the HUD are made of. Class-level only; the
// services it reaches (item data, the tap sound, vibration, reduced motion) are hooks the
// program sets once at start and tests set freshly.
#include <functional>
#include <memory>
#include <string>

#include "core/texture_source.hpp"
#include "ui/widgets/containers.hpp"
#include "ui/widgets/widgets.hpp"

namespace tw {

class Audio;
class GameData;
class Node;
class Settings;

class UIKit {
 public:
  UIKit() = delete;

  struct Services {
    // Item names and icons, UI icons (through its texture source, the program's one
    // EngineTextureSource).
    const GameData* data = nullptr;
    // Used for icons when there is no GameData or it has no texture source (tests, tools).
    gfx::TextureCache* textures = nullptr;
    // `sfx` of Audio.
    std::function<void(const std::string&)> sfx;
    // `vibrate` of Settings: only with vibration on and on a handheld device.
    std::function<void(int)> vibrate;
    std::function<bool()> reduced_motion;
  };
  // Also installs the kit's tooltip as the one every control shows.
  static void set_services(Services s);
  // The usual wiring: icons from GameData's pictures (else the cache), "ui_tap" through
  // Audio, vibration and reduced motion from Settings. Any of the pointers may be null.
  static void connect(gfx::TextureCache* textures, const GameData* data, Audio* audio, const Settings* settings);
  static const Services& services();
  static bool reduced_motion();
  // The press feedback of every button with an action: "ui_tap", then 10 ms of vibration.
  static void tap_feedback();

  // A UI icon by name (assets/ui/icons/<name>.png; the magenta square when missing).
  static gfx::Texture ui_icon(const std::string& name);
  static gfx::Texture item_icon(const std::string& item_id);
  // Any packaged picture by its path (the magenta square when missing).
  static gfx::Texture picture(const std::string& path);

  static std::unique_ptr<ui::Label> label(const std::string& text, const std::string& variation = "",
                                          HAlign align = HAlign::Left);
  static std::unique_ptr<ui::Label> wrap_label(const std::string& text, const std::string& variation = "",
                                               float min_width = 0.0f);
  static std::unique_ptr<ui::Button> button(const std::string& text, std::function<void()> on_press = {},
                                            const std::string& variation = "", const std::string& icon = "");
  static std::unique_ptr<ui::Button> icon_button(const std::string& icon, std::function<void()> on_press,
                                                 const std::string& tooltip = "", float size = 44.0f);
  static std::unique_ptr<ui::TextureRect> icon(gfx::Texture tex, float size = 16.0f);
  // A picture handle from EngineTextureSource (GameData's pictures); none draws nothing.
  static std::unique_ptr<ui::TextureRect> icon(const TexturePtr& tex, float size = 16.0f);
  static std::unique_ptr<ui::HBoxContainer> hbox(int separation = 6);
  static std::unique_ptr<ui::VBoxContainer> vbox(int separation = 6);
  static std::unique_ptr<ui::Control> spacer(bool horizontal = true);
  static std::unique_ptr<ui::PanelContainer> panel(const std::string& variation = "");
  // Takes the spare width and height; no horizontal scrolling; the child takes the width.
  static std::unique_ptr<ui::ScrollContainer> scroll(std::unique_ptr<ui::Control> child);
  static std::unique_ptr<ui::ProgressBar> progress(double value, double max = 1.0, float height = 8.0f);
  static std::unique_ptr<ui::PanelContainer> item_slot(const std::string& item_id, int count = -1, float size = 40.0f);
  static std::unique_ptr<ui::HBoxContainer> price(int64_t amount, const std::string& currency = "coins");
  // Every child of node goes at the end of the frame.
  static void clear(Node* node);

  // The interface root scaled by ui_scale (clamped to 0.85..1.4).
  static std::unique_ptr<ui::ScaledRoot> scaled_root(double ui_scale);
  static double clamp_ui_scale(double s) { return ui::ScaledRoot::clamp_scale(s); }
};

}  // namespace tw
