#pragma once
#include <cstddef>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace cs {

class World;
class QuadBatch;
class SpriteCache;
struct CameraView;

/// Particles (camera-facing sprites that grow in, then shrink and fade at the end of their
/// life) and polylines (camera-facing ribbons), blended over the opaque scene.
class EffectsRenderer {
public:
    EffectsRenderer(QuadBatch& quads, SpriteCache& sprites) : quads_(quads), sprites_(sprites) {}

    void Collect(const World& world, const CameraView& view);
    void Draw(const CameraView& view);
    std::size_t ParticleCount() const { return particles_.size(); }

private:
    struct Billboard {
        glm::vec3 position;
        float size;
        glm::vec4 color;  // premultiplied
        unsigned texture;
        float depth;
    };
    struct Ribbon {
        std::vector<glm::vec3> points;
        float width;
        glm::vec4 color;
    };
    QuadBatch& quads_;
    SpriteCache& sprites_;
    std::vector<Billboard> particles_;
    std::vector<Ribbon> ribbons_;
};

}  // namespace cs
