// Shader sources and their variants; see shaders.h.
//
// Colours: materials, vertex colours and textures are linear (sRGB textures are decoded by the
// sampler); the surface shader lights in linear light, adds fog, tone-maps and writes sRGB, so
// the frame needs no sRGB framebuffer. Particles and glows are authored as screen colours and
// are written as they are.
#include "app/render/shaders.h"

namespace render {
namespace {

// [SECTION] Surface -----------------------------------------------------------------------------

const char* kSurfaceVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_tangent;
layout(location = 4) in vec4 a_color;
layout(location = 5) in vec4 a_joints;
layout(location = 6) in vec4 a_weights;
uniform mat4 u_model;
uniform mat4 u_view_proj;
uniform mat3 u_normal_matrix;
// World to each shadow map's [0, 1] cube: the fine one around the player, the one over the view.
uniform mat4 u_shadow_matrix;
uniform mat4 u_shadow_matrix_far;
uniform vec2 u_normal_bias;  // metres along the normal, against shadow acne: near map, far map
#ifdef SKINNED
uniform mat4 u_joints[MAX_JOINTS];
#endif
out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_color;
#ifdef NORMAL_MAP
out vec4 v_tangent;
#endif
#ifdef SHADOWED
out vec3 v_shadow;
out vec3 v_shadow_far;
#endif
void main() {
  vec4 pos = vec4(a_position, 1.0);
  vec3 nrm = a_normal;
#ifdef NORMAL_MAP
  vec3 tan = a_tangent.xyz;
#endif
#ifdef SKINNED
  mat4 skin = a_weights.x * u_joints[int(a_joints.x)] + a_weights.y * u_joints[int(a_joints.y)] +
              a_weights.z * u_joints[int(a_joints.z)] + a_weights.w * u_joints[int(a_joints.w)];
  pos = skin * pos;
  nrm = mat3(skin) * nrm;
#ifdef NORMAL_MAP
  tan = mat3(skin) * tan;
#endif
#endif
  vec4 world = u_model * pos;
  v_world = world.xyz;
  v_normal = normalize(u_normal_matrix * nrm);
#ifdef NORMAL_MAP
  v_tangent = vec4(normalize(mat3(u_model) * tan), a_tangent.w);
#endif
  v_uv = a_uv;
  v_color = a_color;
#ifdef SHADOWED
  v_shadow = (u_shadow_matrix * vec4(world.xyz + v_normal * u_normal_bias.x, 1.0)).xyz;
  v_shadow_far = (u_shadow_matrix_far * vec4(world.xyz + v_normal * u_normal_bias.y, 1.0)).xyz;
#endif
  gl_Position = u_view_proj * world;
}
)";

// Base colour is the product of uniform, vertex colour and texture, and a masked pixel is dropped
// before any lighting. UNLIT returns there, so it gets no fog, exposure or square root. The normal
// is turned to the viewer's side before the tangent is squared up against it, because the normal
// map's frame is built on the turned normal. Shadow scales only the direct light; the sky and
// ground term and the emission stay. Fog is mixed in after emission and before the tone map. In
// shadow_factor the rim is a tenth of the near map wide: s.x = 0.05 gives inside = 0.5, half near
// map and half far.
const char* kSurfaceFragment = R"(
precision highp float;
precision highp sampler2DShadow;
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
#ifdef NORMAL_MAP
in vec4 v_tangent;
#endif
#ifdef SHADOWED
in vec3 v_shadow;
in vec3 v_shadow_far;
uniform sampler2DShadow u_shadow_map;
uniform sampler2DShadow u_shadow_map_far;
uniform vec2 u_shadow_texel;  // one texel of the near map, of the far map
#endif
uniform sampler2D u_base_tex;
uniform sampler2D u_normal_tex;
uniform sampler2D u_mr_tex;
uniform sampler2D u_occlusion_tex;
uniform sampler2D u_emissive_tex;
uniform vec4 u_base_color;
uniform vec4 u_material;  // metallic, roughness, normal scale, occlusion strength
uniform vec3 u_emissive;
uniform float u_alpha_cutoff;
uniform vec3 u_light_dir;  // the way the light travels
uniform vec3 u_light_color;
uniform vec3 u_sky;
uniform vec3 u_ground;
uniform vec3 u_eye;
uniform float u_fog;  // density per metre
uniform vec3 u_fog_color;
uniform float u_exposure;
out vec4 o_color;

const float PI = 3.14159265;

#ifdef SHADOWED
// Four lookups three quarters of a texel off the point, each a comparison's bilinear 2 x 2
// percentage-closer filter: together a tent over about three texels, so an edge fades across
// them instead of stepping at each texel of the map.
float filtered(sampler2DShadow map, vec3 s, float texel) {
  float o = texel * 0.75;
  float lit = texture(map, vec3(s.xy + vec2(-o, -o), s.z));
  lit += texture(map, vec3(s.xy + vec2(o, -o), s.z));
  lit += texture(map, vec3(s.xy + vec2(-o, o), s.z));
  lit += texture(map, vec3(s.xy + vec2(o, o), s.z));
  return lit * 0.25;
}

// The near map where the point is well inside it; the far one outside it; across the near map's
// rim the two are mixed, so the change of texel size leaves no seam or ring on the floor.
float shadow_factor() {
  vec3 s = v_shadow;
  vec2 rim = min(s.xy, 1.0 - s.xy);
  float inside = s.z < 1.0 ? clamp(min(rim.x, rim.y) / 0.1, 0.0, 1.0) : 0.0;
  float near_lit = inside > 0.0 ? filtered(u_shadow_map, s, u_shadow_texel.x) : 1.0;
  if (inside >= 1.0) return near_lit;
  vec3 t = v_shadow_far;
  float far_lit = 1.0;
  if (t.x > 0.0 && t.x < 1.0 && t.y > 0.0 && t.y < 1.0 && t.z < 1.0) far_lit = filtered(u_shadow_map_far, t, u_shadow_texel.y);
  return mix(far_lit, near_lit, inside);
}
#endif

// Narkowicz's fit of the ACES filmic curve.
vec3 tone_map(vec3 x) {
  x *= u_exposure;
  return clamp((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0);
}

void main() {
  vec4 base = u_base_color * v_color;
#ifdef BASE_TEXTURE
  base *= texture(u_base_tex, v_uv);
#endif
#ifdef ALPHA_MASK
  if (base.a < u_alpha_cutoff) discard;
  base.a = 1.0;
#endif
#ifdef UNLIT
  o_color = vec4(base.rgb, base.a);
  return;
#else
  float metallic = u_material.x;
  float roughness = u_material.y;
#ifdef METAL_ROUGH_TEXTURE
  vec4 mr = texture(u_mr_tex, v_uv);
  roughness *= mr.g;
  metallic *= mr.b;
#endif
  roughness = clamp(roughness, 0.04, 1.0);
  vec3 n = normalize(v_normal);
  if (!gl_FrontFacing) n = -n;
#ifdef NORMAL_MAP
  vec3 t = normalize(v_tangent.xyz - n * dot(n, v_tangent.xyz));
  vec3 b = cross(n, t) * v_tangent.w;
  vec3 tn = texture(u_normal_tex, v_uv).xyz * 2.0 - 1.0;
  tn.xy *= u_material.z;
  n = normalize(mat3(t, b, n) * tn);
#endif
  vec3 to_eye = u_eye - v_world;
  float dist = length(to_eye);
  vec3 v = to_eye / max(dist, 1e-4);
  vec3 l = -u_light_dir;
  vec3 h = normalize(l + v);
  float ndl = max(dot(n, l), 0.0);
  float ndv = max(dot(n, v), 1e-3);
  float ndh = max(dot(n, h), 0.0);
  float vdh = max(dot(v, h), 0.0);

  vec3 f0 = mix(vec3(0.04), base.rgb, metallic);
  vec3 diffuse = base.rgb * (1.0 - metallic);
  vec3 F = f0;
  vec3 specular = vec3(0.0);
  // Rough dielectrics (concrete, rubber, cloth) have no highlight worth its cost; the test is on
  // a uniform, so every pixel of a draw takes the same side.
  if (roughness < 0.75 || metallic > 0.5) {
    float a = roughness * roughness;
    float a2 = a * a;
    float dd = ndh * ndh * (a2 - 1.0) + 1.0;
    float D = a2 / (PI * dd * dd);
    float k = (roughness + 1.0) * (roughness + 1.0) / 8.0;
    float G = (ndl / (ndl * (1.0 - k) + k)) * (ndv / (ndv * (1.0 - k) + k));
    float m = 1.0 - vdh;
    float m2 = m * m;
    F = f0 + (1.0 - f0) * (m2 * m2 * m);
    specular = D * G * F / max(4.0 * ndl * ndv, 1e-3);
  }

  float lit = ndl;
#ifdef SHADOWED
  if (ndl > 0.0) lit *= shadow_factor();
#endif
  float occlusion = 1.0;
#ifdef OCCLUSION_TEXTURE
  occlusion = mix(1.0, texture(u_occlusion_tex, v_uv).r, u_material.w);
#endif
  // Light colour is irradiance over pi, so a white Lambert surface facing it shows the colour.
  vec3 color = ((1.0 - F) * diffuse + specular * PI) * u_light_color * lit;
  vec3 hemi = mix(u_ground, u_sky, n.y * 0.5 + 0.5);
  color += hemi * (diffuse + f0 * (1.0 - roughness * 0.7)) * occlusion;
  vec3 emissive = u_emissive;
#ifdef EMISSIVE_TEXTURE
  emissive *= texture(u_emissive_tex, v_uv).rgb;
#endif
  color += emissive;
  color = mix(u_fog_color, color, exp(-u_fog * dist));
  // Gamma 2 (a square root) stands in for the sRGB curve: one instruction instead of a power.
  o_color = vec4(sqrt(tone_map(color)), base.a);
#endif
}
)";

// [SECTION] Shadow casters ------------------------------------------------------------------------

const char* kDepthVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 2) in vec2 a_uv;
layout(location = 5) in vec4 a_joints;
layout(location = 6) in vec4 a_weights;
uniform mat4 u_model;
uniform mat4 u_view_proj;
#ifdef SKINNED
uniform mat4 u_joints[MAX_JOINTS];
#endif
out vec2 v_uv;
void main() {
  vec4 pos = vec4(a_position, 1.0);
#ifdef SKINNED
  mat4 skin = a_weights.x * u_joints[int(a_joints.x)] + a_weights.y * u_joints[int(a_joints.y)] +
              a_weights.z * u_joints[int(a_joints.z)] + a_weights.w * u_joints[int(a_joints.w)];
  pos = skin * pos;
#endif
  v_uv = a_uv;
  gl_Position = u_view_proj * (u_model * pos);
}
)";

// Only depth and the discard matter here, as ShadowMap::begin turns colour writes off; the
// constant output just completes the shader. The cut-out test depends on ALPHA_MASK alone, so a
// masked variant samples unit kUnitBase whether or not kBaseTexture is set, and the texture bound
// there decides where light passes through.
const char* kDepthFragment = R"(
precision mediump float;
in vec2 v_uv;
uniform sampler2D u_base_tex;
uniform vec4 u_base_color;
uniform float u_alpha_cutoff;
out vec4 o_color;
void main() {
#ifdef ALPHA_MASK
  if ((u_base_color * texture(u_base_tex, v_uv)).a < u_alpha_cutoff) discard;
#endif
  o_color = vec4(1.0);
}
)";

// [SECTION] Particles --------------------------------------------------------------------------

// One instance a particle: centre and size, colour, turn. The quad's corner comes from the
// vertex index, so the only buffer is the instances'.
const char* kParticleVertex = R"(
layout(location = 0) in vec4 a_center_size;
layout(location = 1) in vec4 a_color;
layout(location = 2) in float a_spin;
uniform mat4 u_view_proj;
uniform vec3 u_cam_right;
uniform vec3 u_cam_up;
out vec2 v_uv;
out vec4 v_color;
out float v_depth;  // clip w: the distance along the view
void main() {
  int i = gl_VertexID;
  vec2 corner = vec2((i == 1 || i == 2 || i == 4) ? 0.5 : -0.5, (i == 2 || i == 4 || i == 5) ? 0.5 : -0.5);
  float a = a_spin * 6.2831853;
  vec2 r = vec2(cos(a) * corner.x - sin(a) * corner.y, sin(a) * corner.x + cos(a) * corner.y);
  vec3 world = a_center_size.xyz + (u_cam_right * r.x + u_cam_up * r.y) * a_center_size.w;
  v_uv = corner + 0.5;
  v_color = a_color;
  gl_Position = u_view_proj * vec4(world, 1.0);
  v_depth = gl_Position.w;
}
)";

// The scene's depth is turned back from the [-1, 1] range into metres along the view, the same
// measure as v_depth: d = -1 gives the near distance and d = 1 the far. With the scene at 5.0, the
// particle at 4.9 and a softness of 0.4, alpha is scaled by 0.25; a particle behind the scene
// scales to 0 and vanishes. Softness is a divisor, so it must be above 0. The fade touches alpha
// alone, so the blend mode has to weight the colour by source alpha to show it.
const char* kParticleFragment = R"(
precision highp float;
in vec2 v_uv;
in vec4 v_color;
in float v_depth;
uniform sampler2D u_sprite;
uniform sampler2D u_scene_depth;
uniform vec2 u_depth_params;  // near, far
uniform vec2 u_viewport;      // pixels
uniform float u_softness;     // metres over which a particle fades into what it meets
uniform float u_outline;      // above 0: the dark rim pass of an additive particle, this opaque
out vec4 o_color;
void main() {
  vec4 c = v_color * texture(u_sprite, v_uv);
  // The rim: the sprite's faint glow widened into a dark ember, drawn blended over before the
  // bright additive pass, so the spark has an edge even where the surface behind is as bright.
  if (u_outline > 0.0) c = vec4(v_color.rgb * 0.12, clamp(c.a * 4.0, 0.0, 1.0) * u_outline);
  float d = texture(u_scene_depth, gl_FragCoord.xy / u_viewport).r * 2.0 - 1.0;
  float n = u_depth_params.x, f = u_depth_params.y;
  float scene = 2.0 * n * f / (f + n - d * (f - n));
  c.a *= clamp((scene - v_depth) / u_softness, 0.0, 1.0);
  o_color = c;
}
)";

// Turns a feature set into the #define lines put ahead of both stages' sources. The stages must
// get the same text, since NORMAL_MAP and SHADOWED add varyings that one writes and the other
// reads. A new feature bit needs its line here; without one it would get a cache entry of its own
// with an unchanged program.
std::string defines(unsigned f) {
  // Defined whatever the features, so the array size in the skinned sources follows kMaxJoints. At
  // 48 joints of four vectors each the array takes 192 of the 256 vectors, and raising the
  // constant eats into what the other uniforms have left.
  std::string d = "#define MAX_JOINTS " + std::to_string(kMaxJoints) + "\n";
  if (f & kBaseTexture) d += "#define BASE_TEXTURE\n";
  if (f & kNormalTexture) d += "#define NORMAL_MAP\n";
  if (f & kMetalRoughTexture) d += "#define METAL_ROUGH_TEXTURE\n";
  if (f & kOcclusionTexture) d += "#define OCCLUSION_TEXTURE\n";
  if (f & kEmissiveTexture) d += "#define EMISSIVE_TEXTURE\n";
  if (f & kSkinned) d += "#define SKINNED\n";
  if (f & kAlphaMask) d += "#define ALPHA_MASK\n";
  // Takes out the whole lit part of the fragment shader, so the lighting, fog and emission
  // uniforms have no effect on such a variant.
  if (f & kUnlit) d += "#define UNLIT\n";
  if (f & kShadowed) d += "#define SHADOWED\n";
  return d;
}

// Points each named sampler at its texture unit. The setting is part of the program's own state,
// so doing it once after linking is enough and draws need only bind textures. It also keeps apart
// samplers of different types: left at the default unit 0, a colour sampler and a shadow sampler
// would clash and the draw would fail.
void bind_units(GLuint p, std::initializer_list<std::pair<const char*, GLint>> units) {
  // glUniform1i writes to the current program, so this one has to be in use first. A sampler the
  // variant does not use has location -1 and is passed over.
  glUseProgram(p);
  for (auto [name, unit] : units)
    if (GLint loc = glGetUniformLocation(p, name); loc >= 0) glUniform1i(loc, unit);
  // No program is current afterwards, and the one in use before is not restored. The first request
  // for a variant can therefore unbind a program, so glUseProgram has to come after the request
  // and before the draw.
  glUseProgram(0);
}

}  // namespace

// The GL context must still be current here. Variants that failed to build are in the maps with id
// 0, which glDeleteProgram ignores.
ShaderLibrary::~ShaderLibrary() {
  for (auto& [k, p] : surfaces_) glDeleteProgram(p.id);
  for (auto& [k, p] : depths_) glDeleteProgram(p.id);
  if (particles_.id) glDeleteProgram(particles_.id);
}

// Looks the variant up by its exact feature bits and builds it on a miss. The returned pointer
// stays good for the library's lifetime, because std::map does not move its entries when others
// are added and none are erased before the destructor.
const SurfaceProgram* ShaderLibrary::surface(unsigned features, std::string& error) {
  auto it = surfaces_.find(features);
  // An entry with id 0 is a variant that failed earlier. It gives nullptr again without a compile
  // and leaves `error` as it was, so the message comes only from the first attempt.
  if (it != surfaces_.end()) return it->second.id ? &it->second : nullptr;
  SurfaceProgram p;
  const std::string d = defines(features);
  p.id = build_program((d + kSurfaceVertex).c_str(), (d + kSurfaceFragment).c_str(), error);
  if (!p.id) {
    // The number is the feature bits in decimal: kBaseTexture with kSkinned is 1 + 32, shown as
    // 33.
    error = "surface shader (features " + std::to_string(features) + "): " + error;
    // Remembers the failure, so a material asked for each frame does not compile a broken shader
    // each frame.
    surfaces_[features] = p;
    return nullptr;
  }
  // A uniform the variant does not use gives -1, and GL ignores uploads to -1. Draw code can thus
  // set the full list without asking which features are on.
  auto u = [&](const char* n) { return glGetUniformLocation(p.id, n); };
  p.model = u("u_model"), p.view_proj = u("u_view_proj"), p.normal_matrix = u("u_normal_matrix");
  // The bare array name gives the location of its first element, from which a whole run of joint
  // matrices can be uploaded in one call.
  p.shadow_matrix = u("u_shadow_matrix"), p.shadow_matrix_far = u("u_shadow_matrix_far"), p.joints = u("u_joints"),
  p.base_color = u("u_base_color");
  p.material = u("u_material"), p.emissive = u("u_emissive"), p.alpha_cutoff = u("u_alpha_cutoff");
  p.light_dir = u("u_light_dir"), p.light_color = u("u_light_color"), p.sky = u("u_sky"), p.ground = u("u_ground");
  p.eye = u("u_eye"), p.fog = u("u_fog"), p.fog_color = u("u_fog_color"), p.exposure = u("u_exposure");
  p.shadow_texel = u("u_shadow_texel"), p.normal_bias = u("u_normal_bias");
  // Lists the samplers of all variants; bind_units skips those this one lacks.
  bind_units(p.id, {{"u_base_tex", kUnitBase},
                    {"u_normal_tex", kUnitNormal},
                    {"u_mr_tex", kUnitMetalRough},
                    {"u_occlusion_tex", kUnitOcclusion},
                    {"u_emissive_tex", kUnitEmissive},
                    {"u_shadow_map", kUnitShadow},
                    {"u_shadow_map_far", kUnitShadowFar}});
  // Returns the address of the map's copy, as the local `p` ends with the call.
  return &(surfaces_[features] = p);
}

// Works like surface(), but first cuts the features down to those that can change a caster's
// outline, so many surface variants share one depth program.
const DepthProgram* ShaderLibrary::depth(unsigned features, std::string& error) {
  features &= kSkinned | kAlphaMask | kBaseTexture;
  // A caster's texture counts only for its alpha test. For example 291 (base, normal map, skinned,
  // shadowed) becomes 33 on the line above and 32 here, the plain skinned caster. Six keys remain
  // possible: 0, 32, 64, 65, 96 and 97.
  if (!(features & kAlphaMask)) features &= ~kBaseTexture;
  auto it = depths_.find(features);
  // As in surface(), a remembered failure returns nullptr and leaves `error` untouched.
  if (it != depths_.end()) return it->second.id ? &it->second : nullptr;
  DepthProgram p;
  const std::string d = defines(features);
  p.id = build_program((d + kDepthVertex).c_str(), (d + kDepthFragment).c_str(), error);
  if (!p.id) {
    // The number shown is the reduced feature set, which can differ from the one the caller
    // passed.
    error = "shadow caster shader (features " + std::to_string(features) + "): " + error;
    depths_[features] = p;
    return nullptr;
  }
  p.model = glGetUniformLocation(p.id, "u_model");
  p.view_proj = glGetUniformLocation(p.id, "u_view_proj");
  p.joints = glGetUniformLocation(p.id, "u_joints");
  // This location and the cutoff's are -1 unless the variant is masked, since only the alpha test
  // reads them.
  p.base_color = glGetUniformLocation(p.id, "u_base_color");
  p.alpha_cutoff = glGetUniformLocation(p.id, "u_alpha_cutoff");
  bind_units(p.id, {{"u_base_tex", kUnitBase}});
  return &(depths_[features] = p);
}

// There is one particle program and no variants, so a single member serves as the cache. Its id
// stays 0 after a failure, so unlike surface() and depth() the next call builds again and reports
// the error again.
const ParticleProgram* ShaderLibrary::particles(std::string& error) {
  if (particles_.id) return &particles_;
  // The particle sources have no #ifdef and no joints, so they go in without the defines() text.
  particles_.id = build_program(kParticleVertex, kParticleFragment, error);
  if (!particles_.id) {
    error = "particle shader: " + error;
    return nullptr;
  }
  auto u = [&](const char* n) { return glGetUniformLocation(particles_.id, n); };
  particles_.view_proj = u("u_view_proj"), particles_.cam_right = u("u_cam_right"), particles_.cam_up = u("u_cam_up");
  particles_.depth_params = u("u_depth_params"), particles_.viewport = u("u_viewport");
  particles_.softness = u("u_softness"), particles_.outline = u("u_outline");
  // The sprite shares unit 0 with the surface shader's base texture, so drawing particles replaces
  // that binding. The scene depth has unit 6 to itself, apart from the shadow maps on 5 and 7.
  bind_units(particles_.id, {{"u_sprite", kUnitBase}, {"u_scene_depth", kUnitSceneDepth}});
  return &particles_;
}

}  // namespace render
