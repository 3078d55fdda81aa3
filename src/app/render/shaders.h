// The 3D pass's shader programs: one metallic-roughness surface shader built in variants (which
// textures a material has, skinned or not, alpha cut-out), the depth-only shadow caster and the
// particle billboards. Variants compile the first time they are asked for; GLSL ES 3.00 and GLSL
// 3.30 core both accept every source.
#pragma once
#include <map>
#include <string>

#include "app/render/gl_api.h"

namespace render {

// Vertex attribute slots every mesh upload uses; a mesh without one gets a constant value.
enum Attribute : GLuint {
  kAttrPosition = 0,
  kAttrNormal = 1,
  kAttrUv = 2,
  kAttrTangent = 3,
  kAttrColor = 4,
  kAttrJoints = 5,
  kAttrWeights = 6,
};

// Texture units of the surface shader.
enum TextureUnit : GLint {
  kUnitBase = 0,
  kUnitNormal = 1,
  kUnitMetalRough = 2,
  kUnitOcclusion = 3,
  kUnitEmissive = 4,
  kUnitShadow = 5,
  kUnitSceneDepth = 6,
  kUnitShadowFar = 7,
};

// Joints a skinned draw may use: the uniform budget GLES 3.0 guarantees a vertex shader (256
// vectors) less what the other uniforms take.
inline constexpr int kMaxJoints = 48;

enum Feature : unsigned {
  kBaseTexture = 1u << 0,
  kNormalTexture = 1u << 1,
  kMetalRoughTexture = 1u << 2,
  kOcclusionTexture = 1u << 3,
  kEmissiveTexture = 1u << 4,
  kSkinned = 1u << 5,
  kAlphaMask = 1u << 6,
  kUnlit = 1u << 7,     // glows: colour as given, no light
  kShadowed = 1u << 8,  // receives the shadow map
};

struct SurfaceProgram {
  GLuint id = 0;
  GLint model = -1, view_proj = -1, normal_matrix = -1, shadow_matrix = -1, shadow_matrix_far = -1, joints = -1;
  GLint base_color = -1, material = -1, emissive = -1, alpha_cutoff = -1;
  GLint light_dir = -1, light_color = -1, sky = -1, ground = -1, eye = -1, fog = -1, fog_color = -1, exposure = -1,
        shadow_texel = -1, normal_bias = -1;
};

struct DepthProgram {
  GLuint id = 0;
  GLint model = -1, view_proj = -1, joints = -1, base_color = -1, alpha_cutoff = -1;
};

struct ParticleProgram {
  GLuint id = 0;
  GLint view_proj = -1, cam_right = -1, cam_up = -1, depth_params = -1, viewport = -1, softness = -1, outline = -1;
};

class ShaderLibrary {
 public:
  ShaderLibrary() = default;
  ~ShaderLibrary();
  ShaderLibrary(const ShaderLibrary&) = delete;
  ShaderLibrary& operator=(const ShaderLibrary&) = delete;

  // nullptr and a message naming the variant when it does not build.
  const SurfaceProgram* surface(unsigned features, std::string& error);
  // Shadow casters: only kSkinned and kAlphaMask (with kBaseTexture) matter.
  const DepthProgram* depth(unsigned features, std::string& error);
  const ParticleProgram* particles(std::string& error);

 private:
  std::map<unsigned, SurfaceProgram> surfaces_;
  std::map<unsigned, DepthProgram> depths_;
  ParticleProgram particles_;
};

}  // namespace render
