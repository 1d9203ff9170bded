/*
 * Simulates one emitter's particles on the CPU as plain position, velocity and age records. Play
 * resets the clock and counters and fires the first burst; from then on OnFrame ages and moves
 * what is alive, drops the dead, and emits what the clock says is due. Emission works from running
 * totals since Play rather than per-frame amounts, so the number emitted doesn't depend on the
 * frame rate. Stop ends emission only, while deactivation also discards the live particles.
 */
#include "platform/fx/ParticleEffect.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"

namespace cs {
namespace {

// Counts come from products like 10/s × 0.5 s that float steps land a hair short of.
constexpr double kCountSlack = 1e-4;

}  // namespace

const ComponentType& ParticleEffect::StaticType() {
    static const ComponentType type = DescribeComponent<ParticleEffect>(
        "ParticleEffect",
        {Field<&ParticleEffect::playOnActivate>("playOnActivate"),
         Field<&ParticleEffect::looping>("looping"), Field<&ParticleEffect::duration>("duration"),
         Field<&ParticleEffect::emissionRate>("emissionRate"),
         Field<&ParticleEffect::burst>("burst"), Field<&ParticleEffect::lifetime>("lifetime"),
         Field<&ParticleEffect::startSpeed>("startSpeed"),
         Field<&ParticleEffect::startSize>("startSize"),
         Field<&ParticleEffect::startColor>("startColor"),
         Field<&ParticleEffect::gravity>("gravity"),
         Field<&ParticleEffect::stopAndRemoveWhenDone>("stopAndRemoveWhenDone"),
         Field<&ParticleEffect::sheetSprite>("sheetSprite"),
         Field<&ParticleEffect::direction>("direction"),
         Field<&ParticleEffect::spreadAngle>("spreadAngle"),
         Field<&ParticleEffect::maxParticles>("maxParticles"),
         Field<&ParticleEffect::playing_>("playing")});
    return type;
}

void ParticleEffect::OnActivate() {
    // Seeded once and kept across deactivation, so a reactivated effect continues its sequence
    // instead of repeating it.
    if (rng_ == 0) rng_ = 0x9E3779B9u ^ static_cast<std::uint32_t>(CreationOrder() * 2654435761u);
    // Zero is a fixed point of xorshift: every later draw would be zero too.
    if (rng_ == 0) rng_ = 1;
    if (playOnActivate) Play();
}

void ParticleEffect::OnDeactivate() {
    particles_.clear();
    playing_ = false;
    played_ = false;
}

void ParticleEffect::Play() {
    // An effect on an inactive object stays quiet, as it would if it were drawn.
    if (playing_ || !IsActiveAndEnabled()) return;
    playing_ = true;
    played_ = true;
    clock_ = 0.0;
    emitted_ = 0;
    // The burst below belongs to cycle 0, so OnFrame's loop starts at cycle 1.
    cycles_ = 1;
    // Room for the steady state up front, so frames never allocate.
    const double expected = std::ceil(std::max(0.0f, emissionRate) * std::max(0.0f, lifetime)) +
                            static_cast<double>(std::max(0, burst)) + 2.0;
    const std::size_t cap = static_cast<std::size_t>(std::max(0, maxParticles));
    particles_.reserve(std::min(cap, static_cast<std::size_t>(expected)));
    Emit(burst);
}

void ParticleEffect::Stop() {
    playing_ = false;
}

float ParticleEffect::NextRandom() {
    // xorshift32
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    // The top 24 bits fit a float exactly, so the largest result is 16777215/16777216 and never
    // rounds up to 1.
    return static_cast<float>(rng_ >> 8) / 16777216.0f;
}

void ParticleEffect::Emit(int count) {
    if (count <= 0) return;
    const int room = std::max(0, maxParticles - static_cast<int>(particles_.size()));
    count = std::min(count, room);
    if (count == 0) return;

    const GameObject& o = Object();
    const glm::vec3 origin = o.Position();
    const float axisLength = glm::length(direction);
    const glm::vec3 axis =
        o.Rotation() * (axisLength > 0.0f ? direction / axisLength : glm::vec3(0, 1, 0));
    // Any two directions perpendicular to the axis span the cone's base.
    const glm::vec3 helper = std::abs(axis.y) < 0.99f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    // The helper switches near vertical because a cross product of parallel vectors is zero and
    // can't be normalized.
    const glm::vec3 u = glm::normalize(glm::cross(helper, axis));
    const glm::vec3 v = glm::cross(axis, u);
    const float cosSpread = std::cos(glm::radians(std::clamp(spreadAngle, 0.0f, 180.0f)));

    for (int i = 0; i < count; ++i) {
        // Uniform over the cone's cap of the unit sphere.
        const float cosTheta = 1.0f - NextRandom() * (1.0f - cosSpread);
        const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
        const float phi = glm::two_pi<float>() * NextRandom();
        const glm::vec3 dir = axis * cosTheta + (u * std::cos(phi) + v * std::sin(phi)) * sinTheta;
        particles_.push_back({origin, dir * startSpeed, 0.0f});
    }
}

void ParticleEffect::OnFrame() {
    const float dt = GetWorld().GetTime().deltaTime;

    // Age, move, and drop the dead (order kept, no allocation).
    const glm::vec3 fall{0.0f, -gravity * dt, 0.0f};
    for (Particle& p : particles_) {
        p.age += dt;
        // Velocity is updated before position, so this frame's gravity already affects this
        // frame's move.
        p.velocity += fall;
        p.position += p.velocity * dt;
    }
    std::erase_if(particles_, [&](const Particle& p) { return p.age >= lifetime; });

    if (playing_) {
        clock_ += dt;
        if (looping && duration > 0.0f) {
            const long long cycle = static_cast<long long>(clock_ / duration + kCountSlack);
            // A long frame can cross several cycles: with duration 1 and the clock going from 0.9
            // to 2.5, cycle is 2 and the bursts of cycles 1 and 2 both fire.
            for (; cycles_ <= cycle; ++cycles_) Emit(burst);
        }
        // A one-shot's time is capped at its duration, so a late last frame adds nothing: 10/s for
        // 0.5 s gives 5, even at clock 0.7.
        const double emitTime = looping ? clock_ : std::min<double>(clock_, duration);
        const long long due = static_cast<long long>(
            std::floor(std::max(0.0f, emissionRate) * emitTime + kCountSlack));
        if (due > emitted_) {
            Emit(static_cast<int>(due - emitted_));
            // Advances by the full amount even when maxParticles cut the emission short, so
            // skipped particles aren't made up later in a rush.
            emitted_ = due;
        }
        if (!looping && clock_ + kCountSlack >= duration) playing_ = false;
    }

    // played_ keeps an effect that is still waiting for its first Play from being removed.
    if (stopAndRemoveWhenDone && played_ && !playing_ && particles_.empty() && !IsBeingDestroyed())
        GetWorld().Destroy(Object());
}

}  // namespace cs
