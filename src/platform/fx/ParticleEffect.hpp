#pragma once
#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/routine/FramePool.hpp"
#include "platform/scene/Component.hpp"
#include "platform/scene/Template.hpp"

namespace cs {

/// A particle effect. Emission and lifetime come from content; the simulation is headless
/// (particles are plain data the renderer draws). With stopAndRemoveWhenDone the effect destroys
/// its own object once it has stopped and every particle has died.
class ParticleEffect : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }

    bool playOnActivate = true;
    bool looping = true;
    float duration = 1.0f;       // seconds of emission per cycle; bursts fire at each cycle start
    float emissionRate = 10.0f;  // particles per second
    int burst = 0;               // particles emitted at once on play
    float lifetime = 1.0f;       // seconds
    float startSpeed = 1.0f;     // metres per second
    float startSize = 0.2f;      // metres
    glm::vec4 startColor{1.0f};
    float gravity = 0.0f;  // metres per second squared, downwards
    bool stopAndRemoveWhenDone = false;
    Sprite sheetSprite;                     // texture-sheet animation sprite (emoji or file)
    glm::vec3 direction{0.0f, 1.0f, 0.0f};  // emission axis in the object's space
    float spreadAngle = 25.0f;              // degrees from the axis, a cone
    int maxParticles = 1000;                // emission pauses while this many are alive

    /// Starts emitting from the beginning of a cycle; does nothing while already playing or
    /// while the object is inactive.
    void Play();
    /// Stops emitting; live particles run out their lifetime.
    void Stop();
    bool IsPlaying() const { return playing_; }
    /// Particles alive now.
    std::size_t AliveCount() const { return particles_.size(); }
    void SetSheetSprite(Sprite sprite) { sheetSprite = sprite; }

    struct Particle {
        glm::vec3 position;  // world space
        glm::vec3 velocity;
        float age;
    };
    // Pooled: an effect starts with every patient and treatment, each reserving its particles.
    using ParticleList = std::vector<Particle, FrameAllocator<Particle>>;
    const ParticleList& Particles() const { return particles_; }

    void OnActivate() override;
    void OnDeactivate() override;
    void OnFrame() override;

private:
    void Emit(int count);
    float NextRandom();  // [0, 1)

    ParticleList particles_;
    bool playing_ = false;
    bool played_ = false;    // Play was called since activation
    double clock_ = 0.0;     // seconds since Play
    long long emitted_ = 0;  // particles emitted by rate since Play
    long long cycles_ = 0;   // cycles whose burst has fired
    std::uint32_t rng_ = 0;  // per effect, so effects never disturb the game's random draws
};

}  // namespace cs
