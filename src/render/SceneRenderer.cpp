/*
 * Turns a world into lists of instanced shapes and draws them with shadows, lighting and, on
 * request, object ids in place of colours. Collect comes first each time: it refills the opaque,
 * transparent, pick and outline lists and settles on the light, and the drawing methods read those
 * until the next Collect. DrawShadows must run before DrawOpaque and DrawTransparent, because it
 * fills the depth map and the light matrix their shaders sample through. The drawing methods
 * funnel into DrawItems, which groups items into runs that share a mesh and uploads one instance
 * record per item. Init has to succeed before any of this, with the GL context current.
 */
#include "render/SceneRenderer.hpp"

#include <algorithm>
#include <cmath>

#include <epoxy/gl.h>

#include <glm/exponential.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include "render/GlBuffer.hpp"

#include "platform/anim/Animator.hpp"
#include "platform/anim/AnimatorController.hpp"
#include "platform/scene/CameraView.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/Renderables.hpp"
#include "platform/scene/World.hpp"
#include "platform/services/Log.hpp"

namespace cs {
namespace {

// Shared by the lit programs and the id program, so each must define MATERIAL ahead of it.
// Locations 0 and 1 advance per vertex and 2 to 10 per instance; DrawItems computes their offsets
// from these numbers, so a change here needs the same change there and in Instance. vParams
// carries the material index in x and the three id bytes in yzw.
constexpr const char* kVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
layout(location = 6) in vec4 aColor;
layout(location = 7) in vec4 aParams;
layout(location = 8) in vec3 aNormal0;
layout(location = 9) in vec3 aNormal1;
layout(location = 10) in vec3 aNormal2;
uniform mat4 uViewProjection;
uniform mat4 uLightViewProjection;
// Packed tight: a software GL sets up and interpolates every varying slot of every triangle.
out vec3 vWorld;
out vec3 vNormal;
out vec4 vSurface;  // rgb: the colour, linear where it is lit; a: its opacity
out vec3 vLight;    // the light's orthographic projection needs no w
flat out vec4 vParams;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    vNormal = mat3(aNormal0, aNormal1, aNormal2) * aNormal;
    vWorld = world.xyz;
#if MATERIAL == 2
    vSurface = aColor;
#else
    vSurface = vec4(pow(aColor.rgb, vec3(2.2)), aColor.a);  // linear, once per vertex
#endif
    vParams = aParams;
    // Offset along the normal against shadow acne on surfaces grazed by the light.
    vLight = (uLightViewProjection * vec4(world.xyz + normalize(vNormal) * 0.04, 1.0)).xyz;
    gl_Position = uViewProjection * world;
}
)";

// Writes premultiplied colour, which the blend function in DrawTransparent relies on. The diffuse
// term wraps a little past the light's edge: at ndl 0 the wrapped value is 0.25 / 1.25 = 0.2, and
// with shadow 0 it is scaled by 0.35, leaving 0.07 of the sun, so the terminator is soft instead
// of black. Unlit surfaces skip the tone curve and the fog as well as the light.
constexpr const char* kLitFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vSurface;
in vec3 vLight;
uniform highp sampler2DShadow uShadowMap;
// What depends on the light alone is worked out once a frame, not for every pixel.
uniform vec3 uToLight;      // unit length
uniform vec3 uLightColor;   // linear
uniform vec3 uSunDiffuse;   // the light's colour as the diffuse term takes it
uniform vec3 uAmbientSky;   // the ambient light from above and from below
uniform vec3 uAmbientGround;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform float uShadowTexel;
uniform int uShadows;
layout(location = 0) out vec4 fragColor;

float Shadow() {
    if (uShadows == 0) return 1.0;
    vec3 p = vLight * 0.5 + 0.5;
    if (p.z >= 1.0 || p.x <= 0.0 || p.y <= 0.0 || p.x >= 1.0 || p.y >= 1.0) return 1.0;
    // Four bilinear comparisons a texel apart: a soft 4 x 4 texel footprint at a third of the
    // cost of nine taps, which matters on software rasterisers.
    float sum = 0.0;
    vec2 o = vec2(uShadowTexel);
    sum += texture(uShadowMap, vec3(p.xy + vec2(-o.x, -o.y), p.z - 0.0008));
    sum += texture(uShadowMap, vec3(p.xy + vec2(o.x, -o.y), p.z - 0.0008));
    sum += texture(uShadowMap, vec3(p.xy + vec2(-o.x, o.y), p.z - 0.0008));
    sum += texture(uShadowMap, vec3(p.xy + vec2(o.x, o.y), p.z - 0.0008));
    return sum * 0.25;
}

vec3 Shoulder(vec3 c) {
    // Linear up to 0.8, then rolls off to 1 so bright pastels keep their hue.
    vec3 over = max(c - 0.8, 0.0);
    return min(c, 0.8) + 0.2 * (1.0 - exp(-over / 0.2));
}

void main() {
    float alpha = vSurface.a;
    // One program per material (MATERIAL is defined ahead of this source): a software GL runs
    // both sides of a branch its pixels disagree on, so matte surfaces must not carry the gloss.
#if MATERIAL == 2
    fragColor = vec4(vSurface.rgb * alpha, alpha);
#else
    vec3 albedo = vSurface.rgb;
    vec3 n = normalize(vNormal);
    vec3 l = uToLight;
    float ndl = dot(n, l);
    float wrapped = clamp((ndl + 0.25) / 1.25, 0.0, 1.0);
    float shadow = ndl > 0.0 ? Shadow() : 0.0;
    vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
    vec3 c = albedo * (ambient + uSunDiffuse * (wrapped * mix(0.35, 1.0, shadow)));
#if MATERIAL == 1
    vec3 v = normalize(uCameraPos - vWorld);
    vec3 h = normalize(l + v);
    c += uLightColor * pow(max(dot(n, h), 0.0), 48.0) * 0.35 * shadow;
    c += albedo * pow(1.0 - max(dot(n, v), 0.0), 3.0) * 0.25;
#endif
    c = pow(Shoulder(c), vec3(1.0 / 2.2));
    float fog = smoothstep(40.0, 110.0, length(uCameraPos - vWorld));
    c = mix(c, uFogColor, fog);
    fragColor = vec4(c * alpha, alpha);
#endif
}
)";

// The id bytes leave as colour channels divided by 255, so they survive only in a target with 8
// bits a channel and with blending off. The flat varying matters too: the bytes must not be
// interpolated.
constexpr const char* kIdFragment = R"(
flat in vec4 vParams;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vec4(vParams.yzw, 1.0); }
)";

// Uses the same locations for the model matrix as the lit vertex shader, so DrawItems can set up
// one attribute layout for either program; the colour, parameter and normal attributes it also
// enables go unread here.
constexpr const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
uniform mat4 uLightViewProjection;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    gl_Position = uLightViewProjection * model * vec4(aPosition, 1.0);
}
)";

// Empty because the shadow framebuffer has no colour attachment: the depth is written without the
// shader's help.
constexpr const char* kDepthFragment = R"(
void main() {}
)";

// Index in the high half, generation in the low, so a slot with a new generation never finds the
// old one's rig. The index is widened before the shift, as shifting a 32-bit value by 32 is
// undefined. Index 3, generation 2 gives 3 * 2^32 + 2 = 12884901890.
std::uint64_t Key(ObjectId id) {
    return (std::uint64_t{id.index} << 32) | id.generation;
}

// The results serve as slot in lit_, as the shader's MATERIAL value and as bit in materialsDrawn_,
// so the numbers must agree in all three. Unknown names become matte.
int MaterialIndex(const std::string& material) {
    if (material == "glossy") return 1;
    if (material == "unlit") return 2;
    return 0;
}

// False as well for an animator without a controller, so callers can ask without checking for one.
bool HasParameter(const Animator& a, std::string_view name) {
    return a.Controller() && a.Controller()->FindParameter(name) >= 0;
}

// Root motion speed, metres per second, drawn as a full walk cycle.
constexpr float kFullWalkSpeed = 2.0f;

// Reads only the parameters the controller has: an unknown name would warn every character.
RigInputs InputsFrom(const Animator* a) {
    RigInputs in;
    if (!a) return in;
    // A "State" parameter wins over root motion even when it reads 0. Without it, the root's speed
    // is scaled to the walk cycle: 1 m/s gives 1 / 2 = 0.5, and anything from 2 m/s up is held at
    // 1.
    if (HasParameter(*a, "State"))
        in.walk = a->GetFloat("State");
    else if (a->applyRootMotion)  // a character its animation carries walks at its pace
        in.walk = std::clamp(glm::length(a->RootVelocity()) / kFullWalkSpeed, 0.0f, 1.0f);
    // "Sit" alone means sitting on the edge, "Sit" with "SitNext" means lying, and "SitNext" alone
    // means neither, so the two flags can't both be set. Seated is independent of them.
    const bool sit = HasParameter(*a, "Sit") && a->GetBool("Sit");
    const bool next = HasParameter(*a, "SitNext") && a->GetBool("SitNext");
    in.lying = sit && next;
    in.sittingOnEdge = sit && !next;
    in.seated = HasParameter(*a, "SitPlayer") && a->GetBool("SitPlayer");
    // The order fixes the rig's hand slots: 0 is the left hand, 1 the right.
    const AvatarIKGoal goals[2] = {AvatarIKGoal::LeftHand, AvatarIKGoal::RightHand};
    for (int i = 0; i < 2; ++i) {
        in.hands[i].target = a->IKPosition(goals[i]);
        in.hands[i].weight = a->IKPositionWeight(goals[i]);
    }
    return in;
}

// The longest of the matrix's three axes. Under uneven scaling this overstates the other two, so
// reach and detail err towards too large: a scale of (1, 2, 1) counts as 2.
float WorldScale(const glm::mat4& world) {
    return std::max({glm::length(glm::vec3(world[0])), glm::length(glm::vec3(world[1])),
                     glm::length(glm::vec3(world[2]))});
}

// How far a shape of `size` placed at `world` reaches from its middle, in metres.
float Reach(const glm::mat4& world, glm::vec3 size) {
    // Sizes may be negative, hence the absolute value. Half the longest side is used, not the
    // diagonal: a 10 m floor at scale 1 reaches 5 m and just counts as backdrop.
    const glm::vec3 s = glm::abs(size);
    return 0.5f * std::max({s.x, s.y, s.z}) * WorldScale(world);
}

// Shapes reaching this far are the room (floor, walls, the lawn): drawn after the things in
// it, so the pixels those cover are turned away by the depth test instead of shaded twice.
constexpr float kBackdropReach = 5.0f;

// How many pixels a metre of a shape of `size` placed at `world` covers on screen, at its
// nearest possible point (a scaled parent scales it). 0 (full detail) when it reaches the eye.
float PixelsPerMetre(const CameraView& view, const glm::mat4& world, glm::vec3 size) {
    const float scale = WorldScale(world);
    const float reach = Reach(world, size);
    // Depth is measured along the view direction to the middle, then brought closer by the reach,
    // so the detail chosen suits the nearest part of the shape and not its centre.
    const float depth = glm::dot(glm::vec3(world[3]) - view.position, view.forward) - reach;
    if (depth <= view.nearPlane) return 0.0f;
    // At scale 2 and 0.01 metres per pixel, one metre of the unscaled shape covers 2 / 0.01 = 200
    // pixels. The lower bound keeps the division finite.
    return scale / std::max(view.MetresPerPixel(depth), 1e-6f);
}

// An object that fails here is skipped with all its components: it gets no item, pick or outline,
// a light on it does not shine, and a rig kept for it is dropped at the end of Collect.
bool Drawn(const GameObject& o) {
    return o.IsLive() && !o.IsTemplate() && !o.IsDestroyed() && o.ActiveInHierarchy();
}

}  // namespace

// The GL context must still be current. Handles that are still zero, as when Init stopped early,
// are passed over.
SceneRenderer::~SceneRenderer() {
    if (instanceBuffer_) glDeleteBuffers(1, &instanceBuffer_);
    if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
    if (shadowTexture_) glDeleteTextures(1, &shadowTexture_);
}

// The define goes after the header, so whatever must open the source stays first. `material`
// indexes lit_ directly and must be within kMaterials.
bool SceneRenderer::BuildLit(int material, std::string* error) {
    const std::string withMaterial =
        shaderHeader_ + "#define MATERIAL " + std::to_string(material) + "\n";
    return lit_[material].Build(withMaterial.c_str(), kVertex, kLitFragment, error);
}

// Keeps its own copy of the header, because the glossy and id programs are built long after this
// returns. On false the renderer must not be used; the destructor still releases what was made.
bool SceneRenderer::Init(const char* header, int shadowSize, std::string* error) {
    shadowSize_ = shadowSize;
    shaderHeader_ = header;
    // Matte and unlit (the characters' eyes) are in every scene; glossy, which the authored
    // clinic never uses, is built when first drawn (each program costs a software GL memory).
    if (!BuildLit(0, error) || !BuildLit(2, error)) return false;
    if (!depth_.Build(header, kDepthVertex, kDepthFragment, error)) return false;
    glGenBuffers(1, &instanceBuffer_);

    glGenTextures(1, &shadowTexture_);
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
    // 16 bits over the light's 160 m of depth resolve 2.5 mm, far finer than the comparison's
    // bias (13 cm): the same shadows in half the memory of a 24-bit map.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, shadowSize_, shadowSize_, 0,
                 GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
    // With comparison on, linear filtering blends the results of neighbouring comparisons, not the
    // depths: this is what makes each of the shader's four taps a soft one.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // A point just inside the map's border still has taps a texel outside it. Clamping reads the
    // border texels there, where wrapping would bring in shadows from the opposite side.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // A sampler2DShadow needs the compare mode. With LEQUAL a tap yields 1, lit, when the point is
    // no farther from the light than the stored depth.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
    // There is no colour attachment, so drawing and reading colour are both turned off; some
    // desktop GL versions otherwise report the framebuffer as incomplete.
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete && error) *error = "shadow framebuffer incomplete";
    return complete;
}

// Builds the instance record and files the item as opaque or transparent. The raw material goes to
// the shader's parameters while the clamped one picks the program. `mesh` is kept as a pointer, so
// it must stay valid until the lists are drawn or refilled.
void SceneRenderer::Add(const GpuMesh* mesh, const glm::mat4& model, glm::vec4 color, int material,
                        std::uint32_t pick, bool castShadows, const CameraView& view, float reach) {
    // Shifted by one so that 0, the id pass's clear colour, means nothing was hit. Pick 299
    // becomes 300, stored as bytes 44, 1, 0; reading back gives 44 + 1 * 256 = 300, and
    // PickedObject returns picks_[299]. Three bytes hold ids up to 16777215.
    const std::uint32_t id = pick + 1;
    Item item{mesh,
              {model,
               color,
               glm::vec4(static_cast<float>(material), static_cast<float>(id & 0xFF) / 255.0f,
                         static_cast<float>((id >> 8) & 0xFF) / 255.0f,
                         static_cast<float>((id >> 16) & 0xFF) / 255.0f),
               {}},
              castShadows,
              glm::dot(glm::vec3(model[3]) - view.position, view.forward),
              std::clamp(material, 0, kMaterials - 1),
              reach >= kBackdropReach};
    // Lets UseLit build only the programs this frame needs.
    materialsDrawn_ |= 1u << item.material;
    // The inverse transpose keeps normals perpendicular under uneven scaling: stretching x by 2
    // halves a normal's x instead of doubling it. The result isn't unit length, so the shaders
    // normalise it.
    const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(model)));
    for (int c = 0; c < 3; ++c) item.instance.normal[c] = normal[c];
    // Anything visibly see-through is blended and casts no shadow, whatever the caller asked for.
    // Alphas from 0.999 up are drawn as solid, which spares them the sorting.
    if (color.a < 0.999f) {
        item.castShadows = false;
        transparent_.push_back(item);
    } else {
        opaque_.push_back(item);
    }
}

// Refills everything the drawing methods read, so picks and outlines from an earlier call are void
// afterwards. Each object yields one pick for its meshes, and each character one of its own. `dt`
// goes to the rigs' Pose; the id pass gives 0, as it collects the same world again between frames.
void SceneRenderer::Collect(const World& world, const CameraView& view, float dt) {
    opaque_.clear();
    transparent_.clear();
    picks_.clear();
    outlines_.clear();
    materialsDrawn_ = 0;
    // Rigs touched below are stamped with this number; those left with an older stamp are erased
    // at the end.
    ++collectFrame_;
    // Stays true unless a light turns it off, so the fallback light casts shadows too.
    shadows_ = true;
    bool lightFound = false;

    auto drawCharacter = [&](const GameObject& bodyObject, const CharacterBody& body,
                             const Animator* animator, const GameObject& pickObject) {
        // Looked up by the body's object, so a pose carries on from one frame to the next; the
        // first time, the lookup creates the rig. The pick belongs to `pickObject`, which may be a
        // different object.
        RigEntry& entry = rigs_[Key(bodyObject.Id())];
        entry.frame = collectFrame_;
        parts_.clear();
        entry.rig.Pose(body, InputsFrom(animator), bodyObject.LocalToWorld(), dt, parts_);
        const auto pick = static_cast<std::uint32_t>(picks_.size());
        picks_.push_back(pickObject.Id());
        bool head = true;  // the rig's first ball
        for (const RigPart& part : parts_) {
            const bool isHead = head && part.shape == "sphere";
            head = head && !isHead;
            outlines_.push_back({part.world, part.size * 0.5f, pick, true, isHead});
            const MeshCache::Resolved r = meshes_.Get(part.shape, part.size, 0.0f,
                                                      PixelsPerMetre(view, part.world, part.size));
            Add(r.mesh, part.world * glm::scale(glm::mat4(1.0f), r.scale), part.color,
                part.unlit ? 2 : 0, pick, !part.unlit, view);
        }
    };

    static const CharacterBody kDefaultBody;
    for (const GameObject* o : world.AllObjects()) {
        if (!Drawn(*o)) continue;
        // Several meshes on one object share a pick, made only when the first of them turns up.
        bool picked = false;
        std::uint32_t pick = 0;
        for (const auto& c : o->Components()) {
            if (!c->Enabled()) continue;
            const ComponentType& type = c->Type();
            if (type.IsA(MeshRenderer::StaticType())) {
                const auto& m = static_cast<const MeshRenderer&>(*c);
                if (!picked) {
                    pick = static_cast<std::uint32_t>(picks_.size());
                    picks_.push_back(o->Id());
                    picked = true;
                }
                // The centre offset is applied in the object's own space, so it turns and scales
                // with the object.
                const glm::mat4 placed =
                    o->LocalToWorld() * glm::translate(glm::mat4(1.0f), m.center);
                glm::vec3 half = m.size * 0.5f;
                // A plane has no thickness, whatever its authored height, so its outline must be
                // flat as well.
                if (m.shape == "plane") half.y = 0.0f;
                outlines_.push_back({placed, half, pick, false, false});
                const MeshCache::Resolved r = meshes_.Get(m.shape, m.size, m.cornerRadius,
                                                          PixelsPerMetre(view, placed, m.size));
                const glm::mat4 model = placed * glm::scale(glm::mat4(1.0f), r.scale);
                Add(r.mesh, model, m.color, MaterialIndex(m.material), pick, m.castShadows, view,
                    Reach(placed, m.size));
            } else if (type.IsA(CharacterBody::StaticType())) {
                // A body under an Animator is picked as the Animator's object, so hitting any part
                // of the character finds its owner; without one the body's own object is picked.
                const Animator* a = o->GetInParent<Animator>();
                drawCharacter(*o, static_cast<const CharacterBody&>(*c), a, a ? a->Object() : *o);
            } else if (type.IsA(Animator::StaticType())) {
                // Bodies authored as meshes are the content's choice: no default body over them.
                if (!o->GetInChildren<CharacterBody>(true) && !o->GetInChildren<MeshRenderer>(true))
                    drawCharacter(*o, kDefaultBody, static_cast<const Animator*>(c.get()), *o);
            } else if (!lightFound && type.IsA(Light::StaticType())) {
                // The first enabled light in the world's order wins and later ones are ignored, so
                // the order of objects decides between two lights.
                const auto& l = static_cast<const Light&>(*c);
                lightFound = true;
                lightDir_ = glm::normalize(o->Forward());
                lightColor_ = glm::vec3(l.color) * l.intensity;
                ambient_ = glm::vec3(l.ambient);
                shadows_ = l.shadows;
            }
        }
    }
    if (!lightFound) {
        lightDir_ = glm::normalize(glm::vec3(0.35f, -0.85f, 0.4f));
        lightColor_ = glm::vec3(1.0f, 0.97f, 0.9f);
        ambient_ = glm::vec3(0.45f, 0.47f, 0.52f);
    }
    // Rigs of characters no longer drawn go, so a re-activated one starts from its pose.
    std::erase_if(rigs_, [&](const auto& kv) { return kv.second.frame != collectFrame_; });

    // Farthest first, because blending a near surface before the one behind it gives the wrong
    // mix. The depth is that of each item's middle, so large or crossing shapes are ordered only
    // roughly.
    std::sort(transparent_.begin(), transparent_.end(),
              [](const Item& a, const Item& b) { return a.depth > b.depth; });
}

// Undoes the shift made in Add: 1 is the first pick. The background's 0 and codes past the list
// give an empty id.
ObjectId SceneRenderer::PickedObject(std::uint32_t encoded) const {
    if (encoded == 0 || encoded > picks_.size()) return {};
    return picks_[encoded - 1];
}

// Projects the eight corners of each outline and keeps their bounds in pixels, y up from the
// bottom. Boxes aren't clipped to the viewport nor tested for being hidden behind something.
void SceneRenderer::DrawnBoxes(const CameraView& view, std::vector<DrawnBox>& out) const {
    out.clear();
    for (const Outline& o : outlines_) {
        const glm::mat4 m = view.viewProjection * o.placed;
        // Starts inside out, so the first corner sets both bounds.
        DrawnBox box{picks_[o.pick], glm::vec2(1e30f), glm::vec2(-1e30f), o.character, o.head};
        bool inFront = true;
        for (int i = 0; i < 8 && inFront; ++i) {
            // Each bit of i picks the sign of one axis: i = 5, binary 101, is +x, -y, +z.
            const glm::vec4 clip =
                m * glm::vec4(i & 1 ? o.half.x : -o.half.x, i & 2 ? o.half.y : -o.half.y,
                              i & 4 ? o.half.z : -o.half.z, 1.0f);
            // One corner at or behind the near plane drops the whole box, since dividing by a tiny
            // or negative w would throw that corner to a meaningless place. Bounds already
            // gathered are then discarded.
            inFront = clip.w > view.nearPlane;
            const glm::vec2 p = (glm::vec2(clip) / clip.w * 0.5f + 0.5f) * view.viewport;
            box.min = glm::min(box.min, p);
            box.max = glm::max(box.max, p);
        }
        if (inFront) out.push_back(box);
    }
}

// Writes the records in list order from the buffer's start, so an item's index in the list is its
// instance index, which DrawItems counts on. Storage at least doubles when it grows: from 1000
// bytes, a need of 1200 allocates 2000 and a need of 2500 allocates 2500.
void SceneRenderer::UploadInstances(const std::vector<const Item*>& items) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    const std::size_t bytes = items.size() * sizeof(Instance);
    if (bytes > instanceCapacity_) {
        instanceCapacity_ = std::max(bytes, instanceCapacity_ * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_), nullptr,
                     GL_STREAM_DRAW);
    }
    std::vector<Instance> data;
    data.reserve(items.size());
    for (const Item* i : items) data.push_back(i->instance);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data.data());
}

// Draws with the caller's GL state. Given `byMaterial`, it switches programs itself and splits
// runs by material; without it, the program already in use draws everything, as the shadow and id
// passes want.
void SceneRenderer::DrawItems(const std::vector<Item>& items, bool shadowCastersOnly,
                              const ShaderProgram* byMaterial) {
    std::vector<const Item*> list;
    list.reserve(items.size());
    for (const Item& i : items)
        if (!shadowCastersOnly || i.castShadows) list.push_back(&i);
    if (list.empty()) return;
    // Opaque items batch by mesh, nearest batch first and near to far within each, the room's
    // floor and walls last, so the depth test turns away most hidden pixels before they are
    // shaded; transparent ones keep their back-to-front order.
    if (&items == &opaque_) {
        // The list is recognised by address, so only opaque_ itself is reordered. This first sort
        // puts backdrop items last and the rest near to far.
        std::stable_sort(list.begin(), list.end(), [](const Item* a, const Item* b) {
            return a->backdrop != b->backdrop ? b->backdrop : a->depth < b->depth;
        });
        // Packs mesh, material and backdrop into one number, so items with equal keys can share a
        // draw call.
        const auto batch = [&](const Item* i) {
            return (reinterpret_cast<std::uintptr_t>(i->mesh) * kMaterials +
                    static_cast<std::uintptr_t>(byMaterial ? i->material : 0)) *
                       2 +
                   (i->backdrop ? 1u : 0u);
        };
        batchRank_.clear();
        // A batch ranks by its first, and so nearest, item. With items A1, B2, A3 from near to
        // far, A gets 0 and B gets 1, and the stable sort gives A1, A3, B2.
        for (const Item* i : list) batchRank_.try_emplace(batch(i), batchRank_.size());
        std::stable_sort(list.begin(), list.end(), [&](const Item* a, const Item* b) {
            return batchRank_[batch(a)] < batchRank_[batch(b)];
        });
    }
    UploadInstances(list);
    std::size_t start = 0;
    int program = -1;
    while (start < list.size()) {
        const int material = byMaterial ? list[start]->material : 0;
        std::size_t end = start + 1;
        // Only neighbours in the list are merged, so transparent items keep their order: instances
        // within a call are drawn in sequence.
        while (end < list.size() && list[end]->mesh == list[start]->mesh &&
               list[end]->backdrop == list[start]->backdrop &&
               (!byMaterial || list[end]->material == material))
            ++end;
        if (byMaterial && !byMaterial[material].Id()) {  // its program would not build
            start = end;
            continue;
        }
        if (byMaterial && material != program) byMaterial[program = material].Use();
        const GpuMesh& mesh = *list[start]->mesh;
        glBindVertexArray(mesh.vao);
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
        // The attributes are pointed at the run's first record, so no base-instance draw call is
        // needed.
        const std::size_t base = start * sizeof(Instance);
        for (int loc = 2; loc <= 10; ++loc) {
            const bool normal = loc >= 8;
            // Locations 2 to 7 are four floats, 16 bytes apart, and 8 to 10 three floats, 12
            // apart. Location 6 lands at (6 - 2) * 16 = 64, right after the matrix: the colour.
            // Reordering Instance breaks this.
            const std::size_t offset =
                normal ? offsetof(Instance, normal) + static_cast<std::size_t>(loc - 8) * 12
                       : static_cast<std::size_t>(loc - 2) * 16;
            glEnableVertexAttribArray(static_cast<GLuint>(loc));
            glVertexAttribPointer(static_cast<GLuint>(loc), normal ? 3 : 4, GL_FLOAT, GL_FALSE,
                                  sizeof(Instance), BufferOffset(base + offset));
            glVertexAttribDivisor(static_cast<GLuint>(loc), 1);
        }
        glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(end - start));
        // Shadow casters are left out, so the count covers what the eye's passes draw.
        if (!shadowCastersOnly)
            triangles_ += static_cast<std::size_t>(mesh.indexCount / 3) * (end - start);
        start = end;
    }
    glBindVertexArray(0);
}

// Leaves the shadow framebuffer and its viewport bound, so the caller has to bind its own target
// next. When the light casts none, the old map and matrix remain, and uShadows keeps the shader
// from reading them.
void SceneRenderer::DrawShadows(const CameraView& view) {
    if (!shadows_) return;
    // Fit the light's box to the ground the camera sees (and a little above it).
    std::vector<glm::vec3> points;
    for (glm::vec2 corner : {glm::vec2(0, 0), glm::vec2(1, 0), glm::vec2(0, 1), glm::vec2(1, 1)}) {
        glm::vec3 origin, dir;
        view.ScreenRay(corner * view.viewport, origin, dir);
        for (float h : {0.0f, 2.5f}) {
            // Rays that are level or rise never meet the ground and stop at 60. From a height of
            // 10 with dir.y -0.5, the ground is met at t = 20 and the 2.5 m level at t = 15. The
            // four corners and two heights make eight points.
            float t = 60.0f;
            if (dir.y < -1e-4f) t = std::min(t, (h - origin.y) / dir.y);
            points.push_back(origin + dir * std::max(t, 0.0f));
        }
    }
    glm::vec3 centre(0.0f);
    for (const glm::vec3& p : points) centre += p / static_cast<float>(points.size());
    // lookAt fails when the view direction and up are parallel, so a light from nearly overhead
    // uses z.
    const glm::vec3 up = std::abs(lightDir_.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    const glm::mat4 lightView = glm::lookAt(centre - lightDir_ * 60.0f, centre, up);
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (const glm::vec3& p : points) {
        const glm::vec2 q(lightView * glm::vec4(p, 1.0f));
        lo = glm::min(lo, q);
        hi = glm::max(hi, q);
    }
    // A square box sized in whole metres and moved in whole texels keeps edges from crawling.
    const float extent = std::ceil(std::max(hi.x - lo.x, hi.y - lo.y) + 2.0f);
    // A spread of 21.3 m becomes ceil(23.3) = 24 m, and over 1024 texels each is about 2.3 cm.
    // Snapping moves the box by less than one texel, which the added margin takes up.
    const float texel = extent / static_cast<float>(shadowSize_);
    glm::vec2 mid = (lo + hi) * 0.5f;
    mid = glm::floor(mid / texel) * texel;
    const glm::mat4 proj = glm::ortho(mid.x - extent * 0.5f, mid.x + extent * 0.5f,
                                      mid.y - extent * 0.5f, mid.y + extent * 0.5f, 1.0f, 160.0f);
    lightViewProjection_ = proj * lightView;

    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, shadowSize_, shadowSize_);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);  // planes and open shapes cast from both sides
    glDisable(GL_BLEND);
    // Pushes the stored depths away from the light so that surfaces don't shadow themselves. It is
    // switched off again below, or it would shift the later passes too.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    depth_.Use();
    depth_.Set("uLightViewProjection", lightViewProjection_);
    DrawItems(opaque_, true);
    glDisable(GL_POLYGON_OFFSET_FILL);
}

// Expects the caller's target bound and cleared. The triangle count restarts here and
// DrawTransparent adds to it, so this pass goes first.
void SceneRenderer::DrawOpaque(const CameraView& view) {
    triangles_ = 0;
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // the view mirrors x
    glDisable(GL_BLEND);
    UseLit(view);
    DrawItems(opaque_, false, lit_);
}

// Builds the programs the collected items still lack, then sets the frame's values on each built
// one, since uniforms belong to a program and DrawItems switches between them. After one failure
// no further builds are tried.
void SceneRenderer::UseLit(const CameraView& view) {
    bool built = false;
    for (int m = 0; m < kMaterials; ++m) {
        if (lit_[m].Id() || !(materialsDrawn_ & (1u << m)) || litFailed_) continue;
        std::string error;
        if (BuildLit(m, &error)) {
            built = true;
        } else {
            litFailed_ = true;  // logged once; its items are left out
            Log::Error("cannot build a lit program: " + error);
        }
    }
    if (built) ShaderProgram::ReleaseCompiler();
    // The intensity was multiplied in before this power, so it counts more than linearly: doubling
    // it makes the light 2^2.2, about 4.6 times, as strong.
    const glm::vec3 sunLinear = glm::pow(lightColor_, glm::vec3(2.2f));
    for (const ShaderProgram& lit : lit_) {
        if (!lit.Id()) continue;
        lit.Use();
        lit.Set("uViewProjection", view.viewProjection);
        lit.Set("uLightViewProjection", lightViewProjection_);
        // lightDir_ is the way the light travels; the shader wants the way back to it.
        lit.Set("uToLight", -glm::normalize(lightDir_));
        lit.Set("uLightColor", sunLinear);
        lit.Set("uSunDiffuse", sunLinear * 0.85f);
        lit.Set("uAmbientSky", ambient_ * 1.1f);
        lit.Set("uAmbientGround", ambient_ * glm::vec3(0.78f, 0.74f, 0.72f));
        lit.Set("uCameraPos", view.position);
        // Passed without linearising, because the shader mixes the fog in after its own gamma
        // step.
        lit.Set("uFogColor", glm::vec3(view.background));
        lit.Set("uShadowTexel", 1.0f / static_cast<float>(shadowSize_));
        lit.Set("uShadows", shadows_ ? 1 : 0);
        lit.Set("uShadowMap", 0);
    }
    glActiveTexture(GL_TEXTURE0);
    // Bound for each lit pass, as the effects drawn between the opaque and transparent ones can
    // put other textures on this unit.
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
}

void SceneRenderer::DrawTransparent(const CameraView& view) {
    if (transparent_.empty()) return;
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // premultiplied
    // Tested but not written: solid things still hide these items, while the items don't cut holes
    // in one another.
    glDepthMask(GL_FALSE);
    glEnable(GL_DEPTH_TEST);
    // Front faces only, as in the opaque pass: a see-through shape shows its near side once,
    // whatever the passes before left set.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    UseLit(view);
    DrawItems(transparent_, false, lit_);
    // Depth clears obey this mask, so leaving it off would keep the next clear from working.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// Needs a Collect but no shadow pass, as the id shader never reads the light's position. The
// program is built on first use; on failure nothing is drawn and `error` says why.
bool SceneRenderer::DrawIds(const CameraView& view, std::string* error) {
    if (!ids_.Id()) {
        const std::string matte = shaderHeader_ + "#define MATERIAL 0\n";
        if (!ids_.Build(matte.c_str(), kVertex, kIdFragment, error)) return false;
        ShaderProgram::ReleaseCompiler();
    }
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    ids_.Use();
    ids_.Set("uViewProjection", view.viewProjection);
    ids_.Set("uLightViewProjection", lightViewProjection_);
    DrawItems(opaque_, false);
    // Written with depth and without blending, so a see-through object can be picked and hides the
    // ids behind it.
    DrawItems(transparent_, false);
    return true;
}

}  // namespace cs
