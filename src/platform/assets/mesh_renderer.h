// Components that draw a glTF model from assets/models/ on their object.
//
// `MeshRenderer` draws a model file, or one node of it and the node's descendants: the named node
// sits at the object's origin (its own place in the file dropped, its descendants keep theirs).
// `color` multiplies the base colour of every material when its alpha is above 0, `texture`
// replaces the base colour texture (an image of the same file by name, or a PNG file under
// assets/models/). A model or node that cannot be found is a load error naming the file, the
// object and the field; the object then draws its MeshPrimitive, as if it had no model. With a
// working model, the object's MeshPrimitive is not drawn.
//
// Animation, on game time:
// - A rigid part (a door, a bonnet, a lift) with an Animator plays the clip named after the
//   Animator's current state, or after the last trigger fired, once, and holds its last pose:
//   Play("DoorOpen") opens the door and leaves it open. Other states show the rest pose.
// - A `SkinnedMeshRenderer` (a character) follows the Animator on its object or the nearest
//   ancestor that has one, and plays, in this order of precedence:
//   1. a clip named after a state just played or a trigger just fired, once; work states of the
//      game ("PickTool", "Sit_Interact", "UnscrewTire", "PaintOneTime", "StartLift",
//      "StartLiftNewTyre", "OpenCarDoor") play "Work" once when the model has no clip of their name;
//   2. "Celebrate" or "Talk" while that flag is set; "Spray" or "Weld" while that flag is set and
//      the model has the clip, else "Work" while "Spray", "Weld", "Busy" or "TireScrew" is set;
//      "Hold" (standing) or "HoldWalk" (moving) while "Holding" is set and the model has them;
//   3. "Run" from 3.5 m/s, "Walk" from 0.1 m/s, else "Idle": the speed is the Animator's "Speed"
//      (the movement controller sets it) or, without one, how fast the object moves.
//   A clip the model lacks falls back: Run to Walk to Idle, the rest to Idle, Idle to the rest pose.
//   Every change cross-fades over `crossFade` seconds.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/clip_playback.h"
#include "platform/assets/model.h"
#include "platform/core/component.h"
#include "platform/core/type_builder.h"

namespace platform {

class Animator;

// Where the clip showing is: seconds of it played so far, every loop counted, and its length
// (0 for none).
struct ClipTime {
  double elapsed = 0;
  float duration = 0;
};

class MeshRenderer : public Component {
  TORVANE_TYPE(MeshRenderer)
 public:
  std::string model;        // file name under assets/models/, e.g. "car_hatchback.glb"
  std::string node;         // node name in that file; empty: the whole scene
  Color color{1, 1, 1, 0};  // multiplies the base colour when alpha > 0
  std::string texture;      // base colour texture override; empty: the materials' own
  bool castShadows = true;
  float crossFade = 0.25f;  // seconds

  // Loads (through the engine's model cache) what `model`, `node` and `texture` name, if they
  // changed since the last call. False, with the reason, when the model or node is missing;
  // the object is then drawn as its MeshPrimitive.
  bool resolve(std::string& error);
  // The model once resolve() succeeded, else nullptr.
  const std::shared_ptr<const Model>& loaded() const { return loaded_; }
  // Moves on whenever resolve() loads again, never the same for two renderers or two loads, so
  // what was looked up in the model stays good while it stays.
  uint64_t loaded_serial() const { return loaded_serial_; }
  int root_node() const { return root_; }
  // The override texture: its index in the model, or -1 with `texture_file()` set for a PNG file.
  int texture_index() const { return texture_index_; }
  const std::string& texture_file() const { return texture_file_; }
  bool has_color_override() const { return color.a > 0; }
  // Bounds at rest in the object's space (the frame node_matrices() places nodes in).
  const Bounds& bounds() const { return bounds_; }
  bool is_skinned() const { return skinned_; }

  // Node matrices relative to the object at game time `now`, the animation advanced to it
  // (model space of the root; see Model::node_matrices). Empty when nothing is loaded.
  const std::vector<Mat4>& node_matrices(double now);
  // One node's matrix of the same set, for whoever needs a few (a held part at a hand): only that
  // node's chain of ancestors is posed, unless the whole set is already up to date. False when
  // nothing is loaded or there is no such node.
  bool node_matrix(double now, int node_index, Mat4& out);
  // Skin joint matrices of node `node_index` after node_matrices(now).
  void joint_matrices(int node_index, std::vector<Mat4>& out) const;
  // The Animator whose flags and states pick the clips: the object's own; a skinned renderer's
  // may also be on an ancestor (a character model under the object the game drives).
  const Animator* find_animator() const;
  // The clip showing, for dumps and tests; empty for the rest pose.
  std::string current_clip() const;
  ClipTime clip_time(double now) const;

 protected:
  // Picks the clip for this frame and tells the playback.
  virtual void choose_clip(const Animator* animator, double now);
  ClipPlayback playback_;
  bool skinned_ = false;

 private:
  std::shared_ptr<const Model> loaded_;
  uint64_t loaded_serial_ = 0;
  std::string resolved_model_, resolved_node_, resolved_texture_;
  bool resolved_once_ = false;
  bool resolved_ok_ = false;
  std::string resolve_error_;
  int root_ = -1;
  int texture_index_ = -1;
  std::string texture_file_;
  Bounds bounds_;
  // Picks the clip once per game time and says which pose shows; the matrices follow lazily.
  void advance(double now);
  // find_animator(), walked again only when the scene's structure changed.
  const Animator* animator();
  Ref<const Animator> animator_;
  bool animator_found_ = false;
  uint64_t animator_version_ = ~uint64_t{0};
  // The pose shown: none yet since the model was resolved, the rest pose, or the clips' pose at
  // shown_time_ (which an Animator switched off keeps showing).
  enum class Shown { None, Rest, Animated };
  Shown shown_ = Shown::None;
  double shown_time_ = 0;
  uint64_t shown_serial_ = 0;  // counts changes of what shows
  uint64_t mats_serial_ = 0;   // what mats_ hold (0: nothing)
  std::vector<Mat4> mats_;
  Pose pose_;
  std::vector<int> chain_;
  // Model-space matrices of the nodes node_matrix() placed, each for the pose of its serial.
  struct Placed {
    Mat4 global;
    uint64_t serial = 0;
  };
  std::vector<Placed> placed_;
  double last_evaluated_ = -1;
};

class SkinnedMeshRenderer : public MeshRenderer {
  TORVANE_TYPE(SkinnedMeshRenderer)
  TORVANE_BASE(MeshRenderer)
 public:
  SkinnedMeshRenderer() { skinned_ = true; }
  float runSpeed = 3.5f;   // metres per second from which "Run" plays
  float walkSpeed = 0.1f;  // metres per second from which "Walk" plays
  // The speed the clips follow, as last measured (m/s).
  float speed() const { return speed_; }

 protected:
  void choose_clip(const Animator* animator, double now) override;

 private:
  std::string one_shot_;
  double one_shot_until_ = -1;
  // The clips the flags pick, looked up once per loaded model.
  struct Clips {
    const AnimationClip *idle = nullptr, *walk = nullptr, *run = nullptr, *work = nullptr, *hold = nullptr,
                        *hold_walk = nullptr, *spray = nullptr, *weld = nullptr, *celebrate = nullptr, *talk = nullptr;
  };
  Clips clips_;
  uint64_t clips_serial_ = 0;
  // The Animator's flags as last read, with the serial they were read at.
  struct Flags {
    bool celebrate = false, talk = false, spray = false, weld = false, busy = false, tire_screw = false,
         holding = false;
  };
  Flags flags_;
  const Animator* flags_of_ = nullptr;
  uint64_t flags_serial_ = 0;
  uint64_t seen_character_cue_ = 0;
  float speed_ = 0;
  Vec3 last_position_{};
  double last_time_ = -1;
};

}  // namespace platform
