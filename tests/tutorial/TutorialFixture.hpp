/*
 * Builds a scene in which a test moves a player between target spots and checks which tutorial
 * panel is showing. Members initialise in declaration order, so the scene comes first and the
 * references after it point at objects created in it. The constructor body then creates the
 * targets and panels before adding the display that uses them. Tests drive the scene through
 * PlayerTo or Walk and read the outcome from ShownStep.
 */
#pragma once
#include <string>
#include <vector>

#include "clinic/SaveKeys.hpp"
#include "patients/ClinicFixture.hpp"
#include "platform/physics/CharacterMover.hpp"
#include "platform/prefs/PrefsStore.hpp"
#include "therapists/PlayerDisplay.hpp"
#include "tutorial/TutorialDisplay.hpp"
#include "tutorial/TutorialManager.hpp"

namespace cs::test {

/// A small clinic with a player that pairs with triggers and a guided arrow over seven targets
/// 10 m apart along x (the arrow's volume starts at target 0), plus one step panel per target.
struct TutorialFixture {
    ClinicFixture f;
    GameObject& room = f.Room(0);
    GameObject& playerObject = f.s.Object("Player").Tag("Player").At({0, 0, -20});
    PlayerDisplay& player = f.s.Add<PlayerDisplay>(playerObject);
    CharacterMover& mover = f.s.Add<CharacterMover>(playerObject);
    GameObject& startingMoney = f.s.Object("StartingMoney");
    GameObject& tutorial = f.s.Object("Tutorial");
    GameObject& steps = f.s.Object("Steps", &tutorial);
    TutorialManager& manager = f.s.Add<TutorialManager>(
        tutorial, [this](TutorialManager& m) { m.tutorialSteps = &steps; });
    std::vector<Ref<GameObject>> targets;
    GameObject& guide = f.s.Object("Guide", &tutorial);
    GameObject& arrow = f.s.Object("Arrow", &guide);
    GameObject& marker = f.s.Object("Marker", &guide);
    BoxCollider& volume = f.s.Add<BoxCollider>(guide, [](BoxCollider& b) {
        b.isTrigger = true;
        b.size = {2, 2, 2};
        b.center = {0, 1, 0};
    });
    // Stays null until the constructor body adds it, because its setup copies the filled target
    // list.
    TutorialDisplay* display = nullptr;

    static constexpr int kTargets = 7;

    // The index sets both the display's next target and the guide's position, keeping them in
    // agreement: 3 puts the guide at x = 30. It is not range-checked; targets exist for 0 to 6.
    explicit TutorialFixture(int indexOfNext = 0) {
        f.lm->player = &player;
        f.lm->startingMoney = &startingMoney;
        f.lm->canAutoSpawn = false;
        for (int i = 0; i < kTargets; ++i) {
            targets.push_back(&f.s.Object("Target" + std::to_string(i)).At(TargetAt(i)).Get());
            // Created in index order under one parent, so a child's position is the step number
            // ShownStep returns.
            f.s.Object("Step" + std::to_string(i), &steps).Inactive();
        }
        guide.SetLocalPosition(TargetAt(indexOfNext));
        display = &f.s.Add<TutorialDisplay>(guide, [&](TutorialDisplay& t) {
            t.playerArrow = &arrow;
            t.tutorialTargets = targets;
            t.indexOfNext = indexOfNext;
            t.ColliderObject = &volume;
            t.arrowOnGround = &marker;
            t.curve = AnimationCurve(std::vector<CurveKey>{{0, 0}, {1, 1}});
            // Past the last key the curve runs backwards, so time 1.5 reads the same value as 0.5.
            t.curve.SetWrap(CurveWrap::PingPong, CurveWrap::PingPong);
        });
    }

    static glm::vec3 TargetAt(int i) { return {10.0f * static_cast<float>(i), 0, 0}; }
    PrefsStore& Prefs() { return f.s.runtime().Prefs(); }

    /// The player steps into target i's spot (or anywhere else), then a few physics steps run.
    void PlayerTo(glm::vec3 at) {
        playerObject.SetPosition(at);
        f.s.Frames(3);
    }
    // Ends back at the starting spot, off the row of targets, so the next call enters its target
    // from outside. Each call runs six frames.
    void Walk(int i) {
        PlayerTo(TargetAt(i));
        PlayerTo({0, 0, -20});
    }
    // Returns -1 when no panel is active and -2 when several are: panels 2 and 4 together give -2,
    // not 4.
    int ShownStep() const {
        int shown = -1, count = 0;
        for (std::size_t i = 0; i < steps.Children().size(); ++i)
            if (steps.Children()[i]->ActiveSelf()) shown = static_cast<int>(i), ++count;
        return count > 1 ? -2 : shown;
    }
};

}  // namespace cs::test
