// The game's sound clips, synthesized at start so the game needs no sound files: spray hiss,
// welding crackle, the ratchet of the screw gun, the lift's hydraulic hum, the UI click, a
// footstep, a door or bonnet shutting, a part set in place, the till of earned cash, and the
// win jingle and lose sting.
#pragma once
#include <optional>
#include <string_view>
#include <vector>

namespace shell {

enum class ClipKind { Spray, Weld, Screw, Lift, Click, Footstep, Door, Clunk, Cash, Win, Lose };

// Every kind, for building and checking them all.
inline constexpr ClipKind kAllClipKinds[] = {ClipKind::Spray, ClipKind::Weld,     ClipKind::Screw, ClipKind::Lift,
                                             ClipKind::Click, ClipKind::Footstep, ClipKind::Door,  ClipKind::Clunk,
                                             ClipKind::Cash,  ClipKind::Win,      ClipKind::Lose};

// The clip a scene's clip name means, by the word in it ("SprayClip", "weld", "ButtonClick",
// "Footstep", "DoorClip", "PartClunk", "Cash", "WinJingle", "LoseSting");
// nullopt for names that match none.
std::optional<ClipKind> clip_kind_for(std::string_view clip_name);

// Mono samples in [-1, 1] at the given rate. Long clips loop without a click at the seam.
std::vector<float> synthesize_clip(ClipKind kind, int sample_rate);

}  // namespace shell
