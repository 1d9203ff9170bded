#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/scene/Id.hpp"
#include "render/CharacterRig.hpp"
#include "render/MeshCache.hpp"
#include "render/ShaderProgram.hpp"

namespace cs {

class World;
struct CameraView;

/// Where a drawn part (a mesh, a character's limb) shows on screen: the box round its corners, in
/// pixels from the bottom-left.
struct DrawnBox {
    ObjectId object;
    glm::vec2 min{0.0f}, max{0.0f};
    bool character = false;  // a part of a posed character
    bool head = false;       // that character's head
};

/// The 3D pass: every active MeshRenderer and every character, lit by the scene's directional
/// light with a shadow map and ambient light. Also draws object ids for picking.
class SceneRenderer {
public:
    SceneRenderer() = default;
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    /// `shadowSize`: the shadow map's side in texels.
    bool Init(const char* shaderHeader, int shadowSize, std::string* error);
    /// Gathers what the world shows now; `dt` advances the characters' rigs.
    void Collect(const World& world, const CameraView& view, float dt);
    /// Renders the shadow map (binds its own framebuffer; rebind yours afterwards).
    void DrawShadows(const CameraView& view);
    void DrawOpaque(const CameraView& view);
    void DrawTransparent(const CameraView& view);
    /// Each drawn object as its pick index + 1 in RGB (0 is nothing); see PickedObject.
    /// False with the compiler's log in `error` when its program cannot be built (it is built
    /// on first use: the game's window never picks by colour).
    bool DrawIds(const CameraView& view, std::string* error = nullptr);
    ObjectId PickedObject(std::uint32_t encoded) const;
    /// The screen boxes of the parts collected last that lie wholly in front of the camera.
    void DrawnBoxes(const CameraView& view, std::vector<DrawnBox>& out) const;

    std::size_t ItemCount() const { return opaque_.size() + transparent_.size(); }
    std::size_t CharacterCount() const { return rigs_.size(); }
    /// Triangles the last colour pass drew (opaque and transparent).
    std::size_t TriangleCount() const { return triangles_; }
    glm::vec3 LightDirection() const { return lightDir_; }

private:
    struct Instance {
        glm::mat4 model;
        glm::vec4 color;
        glm::vec4 params;     // x: material (0 matte, 1 glossy, 2 unlit), yzw: pick id in RGB
        glm::vec3 normal[3];  // the model's inverse transpose, once per instance
    };
    struct Item {
        const GpuMesh* mesh;
        Instance instance;
        bool castShadows;
        float depth;  // along the view, for sorting
        int material;
        bool backdrop;  // the room itself (floor, walls): behind nearly everything else
    };
    struct Outline {
        glm::mat4 placed;  // the part's frame, unscaled
        glm::vec3 half;    // its half extents in that frame
        std::uint32_t pick;
        bool character, head;
    };
    struct RigEntry {
        CharacterRig rig;
        std::uint64_t frame = 0;
    };

    void Add(const GpuMesh* mesh, const glm::mat4& model, glm::vec4 color, int material,
             std::uint32_t pick, bool castShadows, const CameraView& view, float reach = 0.0f);
    void UseLit(const CameraView& view);
    bool BuildLit(int material, std::string* error);
    /// `byMaterial`: one program per material, switched between batches; null draws all with
    /// the program in use.
    void DrawItems(const std::vector<Item>& items, bool shadowCastersOnly,
                   const ShaderProgram* byMaterial = nullptr);
    void UploadInstances(const std::vector<const Item*>& items);

    static constexpr int kMaterials = 3;  // matte, glossy, unlit
    ShaderProgram lit_[kMaterials], depth_, ids_;
    std::string shaderHeader_;     // for the programs built on first use
    unsigned materialsDrawn_ = 0;  // bit per material among the items collected
    bool litFailed_ = false;       // a lit program built on first use would not build
    MeshCache meshes_;
    unsigned instanceBuffer_ = 0;
    std::size_t instanceCapacity_ = 0;
    unsigned shadowFbo_ = 0, shadowTexture_ = 0;
    int shadowSize_ = 1024;

    std::vector<Item> opaque_, transparent_;
    std::vector<ObjectId> picks_;
    std::vector<Outline> outlines_;
    std::vector<RigPart> parts_;
    std::unordered_map<std::uint64_t, RigEntry> rigs_;
    std::uint64_t collectFrame_ = 0;
    std::size_t triangles_ = 0;
    std::unordered_map<std::uintptr_t, std::size_t> batchRank_;

    glm::vec3 lightDir_{0.35f, -0.85f, 0.4f};
    glm::vec3 lightColor_{1.0f, 0.97f, 0.9f};
    float lightIntensity_ = 1.0f;
    glm::vec3 ambient_{0.45f, 0.47f, 0.52f};
    bool shadows_ = true;
    glm::mat4 lightViewProjection_{1.0f};
};

}  // namespace cs
