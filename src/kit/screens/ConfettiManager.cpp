/*
 * Forwards play, stop and on/off requests to the confetti effects in one list, skipping empty
 * slots. Play and Stop drive the effects themselves, while Toggle works on the activity of the
 * objects that carry them.
 */
#include "kit/screens/ConfettiManager.hpp"

#include "platform/fx/ParticleEffect.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/SingleInstance.hpp"
#include "platform/scene/World.hpp"
#include "platform/services/Log.hpp"

namespace cs {

ConfettiManager* ConfettiManager::instance = nullptr;

namespace {
constexpr const char* kNoConfetti =
    "<color=white><b>(!) Couldn't find confetti in the Confetti List.</b> </color>";
}  // namespace

const ComponentType& ConfettiManager::StaticType() {
    static const ComponentType type = DescribeComponent<ConfettiManager>(
        "ConfettiManager",
        {Field<&ConfettiManager::confettiParticlesList>("confettiParticlesList")},
        {Operation<&ConfettiManager::Play>("Play"), Operation<&ConfettiManager::Stop>("Stop"),
         Operation<&ConfettiManager::Toggle>("Toggle")});
    return type;
}

void ConfettiManager::OnCreate() {
    ClaimInstance(instance, *this);
}

ConfettiManager::~ConfettiManager() {
    ReleaseInstance(instance, *this);
}

void ConfettiManager::Play() {
    // Only a list without entries is reported; one holding nothing but empty slots passes this
    // test and silently plays nothing.
    if (confettiParticlesList.empty()) {
        Log::Info(kNoConfetti);
        return;
    }
    for (ParticleEffect* effect : confettiParticlesList)
        if (effect) effect->Play();
}

void ConfettiManager::Stop() {
    if (confettiParticlesList.empty()) {
        Log::Info(kNoConfetti);
        return;
    }
    for (ParticleEffect* effect : confettiParticlesList)
        if (effect) effect->Stop();
}

void ConfettiManager::Toggle() {
    // Each effect flips on its own state, so a mixed group stays mixed: on, off becomes off, on.
    // An object that is off because of its parent gets switched on itself, yet stays hidden until
    // the parent is active.
    for (ParticleEffect* effect : confettiParticlesList)
        if (effect) effect->Object().SetActive(!effect->Object().ActiveInHierarchy());
}

}  // namespace cs
