#pragma once
// The program's answer to what the game side asks of the interface: it forwards each entry to
// the interface object that lives now (the toasts, the router, the HUD, the tutorial) and
// keeps the harmless answer of UiLink while that object does not exist.
#include <functional>
#include <memory>
#include <string>

#include "ui/hud/decor_controller.hpp"
#include "ui/hud/game_ui.hpp"
#include "ui/hud/tutorial.hpp"
#include "world/game_services.hpp"
#include "world/world_root.hpp"

namespace tw {

class Notify;
class Router;

class InterfaceLink : public UiLink {
 public:
  // Not owned; either may be null (then the harmless answers, and toasts go to `toast`).
  Notify* notify = nullptr;
  Router* router = nullptr;
  // Where toasts go without the notifications: (text, kind, icon), kind "info", "success",
  // "warning" or "error".
  std::function<void(const std::string&, const std::string&, const std::string&)> toast;

  void info(const std::string& text, const std::string& icon = "") override;
  void success(const std::string& text, const std::string& icon = "") override;
  void warn(const std::string& text, const std::string& icon = "") override;
  void error(const std::string& text, const std::string& icon = "") override;
  bool hint(const std::string& key, const std::string& text, const std::string& icon = "",
            double every_hours = 24.0, bool as_warning = false) override;
  void mark_hint(const std::string& key) override;

  Json character() const override;
  Json away_items() const override;
  void clear_away_items() override;
  bool tester() const override;

  // What the world scene's HUD is made with (not owned; no HUD without it).
  GameServices* services = nullptr;
  // The HUD and the tutorial this link made last (gone with their world scene).
  Ref<GameUI> hud;
  Ref<Tutorial> tutorial;

  // --- the HUD's entries: the live HUD's answers, else the harmless ones ---
  bool hud_live() const override { return GameUI::instance.alive(); }
  bool hud_back() override {
    GameUI* h = GameUI::instance.get();
    return h && h->back();
  }
  void open(const std::string& key, const Json& args = Json::object()) override { GameUI::open(key, args); }
  bool modal_open() const override { return GameUI::modal_open(); }
  bool decorating() const override { return GameUI::decorating(); }
  bool typing() const override { return GameUI::typing(); }
  bool injured() const override { return GameUI::injured(); }
  double energy() const override { return GameUI::energy(); }
  double food() const override { return GameUI::food(); }
  bool joystick_active() const override {
    GameUI* h = GameUI::instance.get();
    return h && h->joystick_active();
  }
  bool decor_tap(Vec2 world_point) override {
    GameUI* h = GameUI::instance.get();
    return h && h->decor_tap(world_point);
  }
  void select_existing(const Json& record) override {
    if (DecorController* d = GameUI::decor_controller()) d->select_existing(record);
  }
  void release_hands() override {
    if (GameUI* h = GameUI::instance.get()) h->release_hands();
  }
  void set_context(Interactable* target) override { GameUI::set_context(target); }
  void on_area_changed(AreaView* area) override {
    if (GameUI* h = GameUI::instance.get()) h->on_area_changed(area);
  }
  void set_rest_context(const std::string& kind) override {
    if (GameUI* h = GameUI::instance.get()) h->set_rest_context(kind);
  }
  void notify_event(const std::string& event) override { Tutorial::notify_event(event); }
  void tutorial_on_area(const std::string& area_key) override {
    if (Tutorial* t = Tutorial::instance.get()) t->on_area(area_key);
  }
  void couple_moment(const std::string& kind, int64_t synergy_gain) override {
    if (GameUI* h = GameUI::instance.get()) h->couple_moment(kind, synergy_gain);
  }
  // The HUD and the tutorial join the world scene under its root.
  void add_hud_and_tutorial(Node* world_root) override {
    if (!world_root || !services) return;
    auto made = std::make_unique<GameUI>(*services);
    made->world_root = dynamic_cast<WorldRoot*>(world_root);
    hud = made.get();
    world_root->add_child(std::move(made));
    tutorial = world_root->add(std::make_unique<Tutorial>(*services));
  }

 private:
  void send(const std::string& text, const char* kind, const std::string& icon);
};

}  // namespace tw
