/*
 * Builds a ready-wired scene around one player therapist, plus a sample sickness and a rotation
 * comparison for the tests that use it. Member initialisers create the objects and components in
 * declaration order, all through the one scene builder; the constructor body then adds what
 * depends on them: slots, player, level manager. Nothing here starts the scene, so a test can
 * still adjust the parts before it calls Start on the builder.
 */
#pragma once
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "buildout/UpgradePointDisplay.hpp"
#include "clinic/GameManager.hpp"
#include "clinic/LevelManager.hpp"
#include "data/SicknessObject.hpp"
#include "platform/anim/Animator.hpp"
#include "platform/anim/AnimatorController.hpp"
#include "platform/physics/CharacterMover.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/scene/Renderables.hpp"
#include "platform/ui/UiElements.hpp"
#include "support/SceneBuilder.hpp"
#include "therapists/PlayerDisplay.hpp"

namespace cs::test {

// A quaternion and its negative describe the same rotation, hence the absolute value. Both inputs
// must be of unit length; the limit then lets through a difference of about half a degree.
inline bool SameRotation(glm::quat a, glm::quat b) {
    return std::abs(glm::dot(a, b)) > 0.99999f;
}

/// A sickness whose book template has the three children the reading turns.
struct TestSickness {
    SicknessObject asset;
    GameObject* book = nullptr;

    // The asset name and the shown name differ on purpose: "Anxiety" gives "Anxiety (shown)", so a
    // test can tell which one was used. The book object belongs to the scene, so this must not be
    // used after its builder is gone.
    TestSickness(SceneBuilder& s, const std::string& name) {
        asset.SetName(name);
        asset.sicknessName = name + " (shown)";
        asset.sicknessEmoji = Sprite{"emoji:1F630"};
        asset.bookShelfSprite = Sprite{"emoji:1F4D9"};
        book = &s.Object("book" + name).Get();
        for (const char* child : {"CoverA", "CoverB", "Page"}) s.Object(child, book);
        s.world().MarkTemplate(*book);
        asset.bookTemplate.root = book;
    }
};

/// The player therapist in a clinic cut down to what it touches: the managers, a tilted main
/// camera, a floor, the upgrade station's ladders, and the therapist's slots, hand and ring.
struct PlayerRig {
    // Must stay the first member: the references below are initialised from it in declaration
    // order.
    SceneBuilder s;
    GameObject& managers = s.Object("Managers");
    GameManager& game = s.Add<GameManager>(managers);
    GameObject& cameraObject =
        s.Object("Camera").Tag("MainCamera").At({0, 11, -13}).Euler({55, 0, 0});
    Camera& camera = s.Add<Camera>(cameraObject);
    // The box is 1 high and centred at -0.5, which puts the walking surface at height 0.
    GameObject& floor = s.Object("Floor").At({0, -0.5f, 0});
    BoxCollider& floorCollider = s.Add<BoxCollider>(floor, [](BoxCollider& b) {
        b.size = {60.0f, 1.0f, 60.0f};
    });
    GameObject& stationObject = s.Object("Station").At({-6, 0, -7});
    // Each price list is as long as its level list: three entries for speed and pickup count, two
    // for the AI stack. Keep the pairs equal when changing one.
    UpgradePointDisplay& station = s.Add<UpgradePointDisplay>(stationObject, [](auto& u) {
        u.SpeedUpgradePrice = {100, 200, 300};
        u.SpeedByLevel = {4.0f, 5.0f, 6.5f};
        u.pickupCountUpgradePrice = {50, 80, 120};
        u.AiStackUpgradePrice = {70, 90};
        u.pickupCountLevel = {2, 3, 5};
        u.AiStackByLevel = {1, 2};
    });
    GameObject& playerObject = s.Object("Player").Tag("Player");
    CharacterMover& mover = s.Add<CharacterMover>(playerObject);
    Animator& animator = s.Add<Animator>(playerObject);
    GameObject& ring = s.Object("Ring", &playerObject).At({0, 2.4f, 0});
    Image& ringImage = s.Add<Image>(ring, [](Image& i) { i.sprite = Sprite{"ring.png"}; });
    GameObject& hand = s.Object("Hand", &playerObject).At({0.3f, 1.1f, 0.4f});
    GameObject& leftTarget = s.Object("LeftHand", &playerObject).At({-0.25f, 1.0f, 0.45f});
    GameObject& rightTarget = s.Object("RightHand", &playerObject).At({0.25f, 1.0f, 0.45f});
    std::vector<Ref<GameObject>> slots;
    // Both pointers are null until the constructor body sets them, because their setup needs the
    // filled slots and the finished player.
    PlayerDisplay* player = nullptr;
    LevelManager* lm = nullptr;

    explicit PlayerRig(int slotCount = 5) {
        animator.SetController(TherapistController());
        // Slots are stacked 0.12 apart from 0.9 upwards, so the default five end at 1.38.
        for (int i = 0; i < slotCount; ++i)
            slots.push_back(&s.Object("Slot" + std::to_string(i), &playerObject)
                                 .At({0, 0.9f + 0.12f * static_cast<float>(i), 0.5f})
                                 .Get());
        player = &s.Add<PlayerDisplay>(playerObject, [this](PlayerDisplay& p) {
            p.walkSpeed = 1.0f;  // overwritten from the speed ladder
            p.bookPositions = slots;
            p.RootMotionAmount = 0.8f;
            p.anmtr = &animator;
            p._characterController = &mover;
            p.increase = 6.0f;
            p.decrease = 8.0f;
            p.canSit = true;
            p.bookOndHandPosition = &hand;
            p.bookPickupImage = &ringImage;
            p.leftHandTarget = &leftTarget;
            p.rightHandTarget = &rightTarget;
        });
        // Added after the player, since the setup copies the pointer and would otherwise store
        // null.
        lm = &s.Add<LevelManager>(managers, [this](LevelManager& l) {
            l.player = player;
            l.UpgradePointDisplay = &station;
            l.dollarAmount = 7;
            l.money = 20;
        });
    }

    // Idle is the only state, but both parameters are declared, so tests can check the values
    // written to them without any real animation.
    static std::shared_ptr<const AnimatorController> TherapistController() {
        auto c = std::make_shared<AnimatorController>();
        c->name = "test/therapist";
        c->parameters = {{"State", AnimParameterType::Float, 0.0f},
                         {"SitPlayer", AnimParameterType::Bool, 0.0f}};
        c->states = {{"Idle", {}}};
        return c;
    }

    // Drops the height, so that positions can be compared by their distance along the floor alone.
    glm::vec3 Flat(glm::vec3 v) const { return {v.x, 0.0f, v.z}; }
    glm::vec3 Position() const { return playerObject.Position(); }
};

}  // namespace cs::test
