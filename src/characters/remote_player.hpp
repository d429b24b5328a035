#pragma once
// The partner drawn in the local player's area: not simulated, it shows the partner's
// delayed, smoothed position, facing and animation, and only while the partner is online
// and in the same area. It wears the partner's look and name, and shows their chat,
// emotes, carried items and a few shared moments.
#include <string>

#include "core/json.hpp"
#include "core/signal.hpp"
#include "engine/scene/node2d.hpp"

namespace tw {

class EmoteBubble;
class FurnitureNode;
class Label2D;
class LayeredCharacter;
class PartnerTarget;
class ThoughtBubble;
struct GameServices;

class RemotePlayer : public Node2D {
 public:
  static constexpr double BOWL_SECONDS = 1.8;
  static constexpr double CARRY_SECONDS = 1.6;
  static constexpr int ABOVE_DEPTH = 25;
  static constexpr int REST_DEPTH = 2;
  static constexpr Vec2 HEARTS_AT{0.0f, -26.0f};

  explicit RemotePlayer(GameServices& services);
  ~RemotePlayer() override;

  // The key of the area the avatar stands in.
  std::string current_room;

  LayeredCharacter* character() const { return _character; }
  EmoteBubble* bubble() const { return _bubble; }
  Label2D* tag() const { return _tag; }
  ThoughtBubble* thought() const { return _thought; }
  PartnerTarget* target() const { return _target; }

  // Dresses the look and the name tag from the partner member.
  void dress();
  // One frame's sample of the partner.
  void update_from_sample();
  // The bed of this area the partner sleeps in, if any.
  FurnitureNode* partner_bed() const;

 protected:
  void on_ready() override;
  void process(double dt) override;

 private:
  void on_said(const std::string& text, bool final);
  void on_ping(const std::string& kind, const Json& payload);

  GameServices& _s;
  LayeredCharacter* _character = nullptr;
  EmoteBubble* _bubble = nullptr;
  Label2D* _tag = nullptr;
  ThoughtBubble* _thought = nullptr;
  PartnerTarget* _target = nullptr;
  ConnectionScope _links;
};

}  // namespace tw
