// The game's sound clips, synthesized at start so the game needs no sound files: spray hiss,
// welding crackle, the ratchet of the screw gun, the lift's hydraulic hum and the UI click.
#pragma once
#include <optional>
#include <string_view>
#include <vector>

namespace shell {

enum class ClipKind { Spray, Weld, Screw, Lift, Click };

// The clip a scene's clip name means, by the word in it ("SprayClip", "weld", "ButtonClick");
// nullopt for names that match none.
std::optional<ClipKind> clip_kind_for(std::string_view clip_name);

// Mono samples in [-1, 1] at the given rate. Long clips loop without a click at the seam.
std::vector<float> synthesize_clip(ClipKind kind, int sample_rate);

}  // namespace shell
