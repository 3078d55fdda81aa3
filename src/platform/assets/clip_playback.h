// Plays one animation clip of a model at a time on game time, cross-fading from the previous one
// when the clip changes. Holds no clock of its own: every call passes the game time, so a pause
// (time scale 0) freezes the pose and the result depends on nothing but the calls.
#pragma once
#include "platform/assets/model.h"

namespace platform {

class ClipPlayback {
 public:
  // Switches to `clip` (nullptr: the rest pose) from `now` on, fading over `fade` seconds from
  // the pose shown at `now`. The clip already playing is left running; a clip that does not loop
  // holds its last pose once over. `rate` scales its speed.
  void play(const AnimationClip* clip, bool loop, double now, float fade, float rate = 1);
  // Where the clips are at `now`: worked out once for all the nodes of one pose.
  struct Moment {
    float current = 0, previous = 0;  // seconds into each clip
    bool fading = false;
    float weight = 0;  // of the current clip while fading
  };
  Moment moment(double now) const;
  // The model's pose at `now` (rest pose under whatever the clips do not animate).
  void evaluate(const Model& model, double now, Pose& out);
  // One node's part of the same pose.
  NodePose evaluate_node(const Model& model, const Moment& at, int node);
  // That node's local matrix when the pose holds it still (see AnimationClip::still_nodes), else
  // nullptr.
  const Mat4* still_local(const Moment& at, int node) const {
    return at.fading || !current_.clip ? nullptr : current_.clip->still_local(node, at.current);
  }

  const AnimationClip* clip() const { return current_.clip; }
  // Seconds of the current clip played by `now`, counting every loop.
  double clip_elapsed(double now) const { return now > current_.start ? (now - current_.start) * current_.rate : 0.0; }
  bool is_fading(double now) const { return fade_ > 0 && now < fade_start_ + fade_; }
  // A clip that does not loop has reached its end.
  bool is_over(double now) const;

 private:
  struct Track {
    const AnimationClip* clip = nullptr;
    double start = 0;
    bool loop = true;
    float rate = 1;
    KeyCursors cursors;  // where this clip's channels were last sampled
    float time_at(double now) const;
  };

  Track current_, previous_;
  double fade_start_ = 0;
  float fade_ = 0;
  bool started_ = false;
  Pose from_;
};

}  // namespace platform
