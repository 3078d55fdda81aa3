// A cutaway camera that frames its shot itself, wherever the job stands: while it is on, it stands
// on the open floor where the active ones of `People` and `Subjects` fit in its frame, outside
// every solid, with clear sight lines to each person's feet, middle and head, and looks at them. It keeps to the side
// it was placed on in the scene where that side is clear.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/math.h"
#include "presentation/CameraPlacement.h"

class CutawayCamera : public platform::Behaviour {
  TORVANE_TYPE(CutawayCamera)
 public:
  std::vector<platform::Ref<platform::SceneObject>> People;    // the active ones are seen whole
  std::vector<platform::Ref<platform::SceneObject>> Subjects;  // the active ones are framed too
  float Elevation = 20;                                        // degrees above the level the shot prefers
  float Room = 1.2f;          // frame room around the subjects (1: touching the frame's edges)
  float Letterbox = 0;        // share of the frame's height hidden under a cutscene's bars
  float CameraRadius = 0.3f;  // metres kept clear around the camera
  float FloorHeight = 0;      // metres
  float CeilingHeight = 4.6f;

  void awake() override;
  void on_enable() override;
  void late_update() override;

 private:
  // What the shot must hold: the people, the box around everything, and how far out it fits.
  struct Shot {
    const platform::Camera* camera = nullptr;
    std::vector<presentation::Subject> people;
    platform::Vec3 centre;
    float fit = 0, visible = 1;
  };
  // False when there is nothing to frame (or no camera): any place will do.
  bool frame_shot(Shot& shot) const;
  // Puts the camera on its current direction around the subjects; false when from there a person
  // is hidden or cut by the frame's edge, or the camera stands in a solid.
  bool place();
  bool place(const Shot& shot);
  // The cheapest clear direction, from the scene's own side first.
  void search();
  // Places the camera, searching when its direction does not do.
  void reframe();
  // One of the people or subjects moves with the camera: the shot changes as the camera does.
  bool rides_along() const;
  // Everything place() and search() look at, as bits: the shot, the direction they start from,
  // the camera's lens and the screen, the rules, and the pose of the camera's parent (the pose
  // the camera reads back after it is set goes through it).
  void write_key(const Shot& shot);

  // The spot the camera was last put on (what set_position and set_rotation were given).
  platform::Vec3 eye_;
  platform::Quat turn_;
  // The last frame's question and answer: while the solids, the hierarchy and the key are the
  // same to the bit, placing and searching would end on the same spot again.
  struct Memo {
    bool valid = false;
    uint64_t solids = 0, structure = 0;
    std::vector<const void*> objects;  // the camera, its parent, the people
    std::vector<uint32_t> key;
    float yaw = 0, elevation = 0;
    platform::Vec3 eye;
    platform::Quat turn;
  };
  Memo memo_;
  Shot shot_;                         // this frame's, its lists kept between frames
  std::vector<const void*> objects_;  // this frame's, built in place
  std::vector<uint32_t> key_;

  float authored_yaw_ = 0;  // the side the scene placed the camera on, seen from the subjects
  float yaw_ = 0, elevation_ = 20;
};
