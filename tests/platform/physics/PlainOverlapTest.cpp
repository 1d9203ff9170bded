/*
 * Compares PlainOverlap's three-way answer with Bullet's own contact test on the same two
 * collision objects. One test runs hand-picked poses, each with its expected answer; the other
 * sweeps a walker over a grid around a turned box. Overlapping and Apart must match Bullet, while
 * Unsure makes no claim and is not compared, so both tests also limit where or how often Unsure
 * may appear.
 */
#include <btBulletCollisionCommon.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/physics/PlainOverlap.hpp"

namespace cs::test {
namespace {

// Bullet's own contact test between two objects: a trigger counts a contact at or inside
// touching distance, as the physics world does.
struct Bullet {
    // Declaration order matters: the dispatcher takes the address of `config` and the world takes
    // the addresses of all three, so they must be built before it and destroyed after it.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};

    bool Overlap(btCollisionObject& a, btCollisionObject& b) {
        struct Callback : btCollisionWorld::ContactResultCallback {
            bool hit = false;
            btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                                     const btCollisionObjectWrapper*, int, int) override {
                // Bullet may report several points for one pair, so a hit is kept once seen.
                // Distance is negative when the shapes penetrate and zero when they touch.
                hit = hit || cp.getDistance() <= 0.0f;
                return 0.0f;
            }
        } callback;
        // Tests this pair directly; neither object has to be added to the world.
        world.contactPairTest(&a, &b, callback);
        return callback.hit;
    }
};

struct Object {
    // Declared before `body`, which keeps only a raw pointer to the shape, so that the shape is
    // destroyed last.
    std::unique_ptr<btCollisionShape> shape;
    btCollisionObject body;
    Object(std::unique_ptr<btCollisionShape> s, btVector3 at, btQuaternion turn)
        : shape(std::move(s)) {
        body.setCollisionShape(shape.get());
        body.setWorldTransform(btTransform(turn, at));
    }
};

// A walker's capsule (radius 0.35, 1.7 m tall) standing with its centre at `at`.
Object Walker(btVector3 at, btQuaternion turn = btQuaternion::getIdentity()) {
    // Bullet's capsule height runs between the cap centres: 1.0 + 2 * 0.35 = 1.7. With the centre
    // at y = 0.85 the feet are at 0 and the core segment runs from 0.35 to 1.35.
    return {std::make_unique<btCapsuleShape>(0.35f, 1.0f), at, turn};
}

btQuaternion AboutY(float degrees) {
    return btQuaternion(btVector3(0, 1, 0), degrees * SIMD_PI / 180.0f);
}

// Each case is answered plainly (or left to Bullet where it says so), and every plain answer
// is the one Bullet's narrowphase gives for the same two shapes.
TEST(PlainOverlap, AnswersAsBulletDoesWhereThePosesMakeItPlain) {
    struct Case {
        const char* what;
        std::unique_ptr<btCollisionShape> (*shape)();
        btVector3 shapeAt;
        btQuaternion shapeTurn;
        btVector3 walkerAt;
        btQuaternion walkerTurn;
        PlainAnswer expected;
    };
    // btBoxShape takes half extents: centred at y = 0.75 the box spans x -1.4 to 1.4, y 0 to 1.5
    // and z -1 to 1. The lambda must stay without captures to convert to the plain function
    // pointer in Case.
    const auto couchVolume = [] {
        return std::unique_ptr<btCollisionShape>(new btBoxShape(btVector3(1.4f, 0.75f, 1.0f)));
    };
    // A capsule of zero height is a sphere, here of radius 1. Level with a walker's core it
    // touches at 1 + 0.35 = 1.35 m from the axis: 1.3 is in, while (1.0, 1.0), at 1.414, is clear.
    const auto shelfVolume = [] {
        return std::unique_ptr<btCollisionShape>(new btCapsuleShape(1.0f, 0.0f));
    };
    const btQuaternion none = btQuaternion::getIdentity();
    const btQuaternion tipped(btVector3(1, 0, 0), 0.3f);
    // A face touches at x = 1.4 + 0.35 = 1.75, so 1.76 is apart and 1.7505 too close to call. By a
    // corner the gap is diagonal: (1.7, 1.3) lies 0.3 out on both axes, 0.424 away. At (1.642,
    // 1.242) the sharp corner is only 0.342 away, but Bullet rounds box edges by its 0.04 margin:
    // from the inset corner the distance is 0.399, more than 0.35 + 0.04. Turned 90 degrees, the
    // box reaches 1.0 along x and 1.4 along z.
    const std::vector<Case> cases = {
        {"standing in the middle",
         couchVolume,
         {0, 0.75f, 0},
         none,
         {0, 0.85f, 0},
         none,
         PlainAnswer::Overlapping},
        {"its core in, near a face",
         couchVolume,
         {0, 0.75f, 0},
         none,
         {1.3f, 0.85f, 0},
         none,
         PlainAnswer::Overlapping},
        {"only its skin past a face",
         couchVolume,
         {0, 0.75f, 0},
         none,
         {1.6f, 0.85f, 0},
         none,
         PlainAnswer::Overlapping},
        {"a centimetre clear of a face",
         couchVolume,
         {0, 0.75f, 0},
         none,
         {1.76f, 0.85f, 0},
         none,
         PlainAnswer::Apart},
        {"far off", couchVolume, {0, 0.75f, 0}, none, {6, 0.85f, 2}, none, PlainAnswer::Apart},
        {"touching a face within a millimetre",
         couchVolume,
         {0, 0.75f, 0},
         none,
         {1.7505f, 0.85f, 0},
         none,
         PlainAnswer::Unsure},
        {"by a corner, diagonally clear",
         couchVolume,
         {0, 0.75f, 0},
         none,
         {1.7f, 0.85f, 1.3f},
         none,
         PlainAnswer::Apart},
        {"by a corner, diagonally in",
         couchVolume,
         {0, 0.75f, 0},
         none,
         {1.6f, 0.85f, 1.2f},
         none,
         PlainAnswer::Overlapping},
        {"by a corner the box's rounded edge keeps clear",
         couchVolume,
         {0, 0.75f, 0},
         none,
         {1.642f, 0.85f, 1.242f},
         none,
         PlainAnswer::Apart},
        {"above the box's top",
         couchVolume,
         {0, 0.75f, 0},
         none,
         {0, 2.4f, 0},
         none,
         PlainAnswer::Apart},
        {"its feet dipping into the top",
         couchVolume,
         {0, 0.75f, 0},
         none,
         {0, 2.2f, 0},
         none,
         PlainAnswer::Overlapping},
        {"box turned, walker where its end was",
         couchVolume,
         {0, 0.75f, 0},
         AboutY(90),
         {1.45f, 0.85f, 0},
         none,
         PlainAnswer::Apart},
        {"box turned, walker at its new end",
         couchVolume,
         {0, 0.75f, 0},
         AboutY(90),
         {0, 0.85f, 1.3f},
         none,
         PlainAnswer::Overlapping},
        {"box turned 30 degrees, beside a face",
         couchVolume,
         {2, 0.75f, -1},
         AboutY(30),
         {2 + 1.2f * 0.866f, 0.85f, -1 - 1.2f * 0.5f},
         none,
         PlainAnswer::Overlapping},
        {"box tipped over: left to Bullet",
         couchVolume,
         {0, 0.75f, 0},
         tipped,
         {1.0f, 0.85f, 0},
         none,
         PlainAnswer::Unsure},
        {"walker tipped over: left to Bullet",
         couchVolume,
         {0, 0.75f, 0},
         none,
         {1.5f, 0.85f, 0},
         tipped,
         PlainAnswer::Unsure},
        {"beside a shelf's round volume",
         shelfVolume,
         {0, 1, 0},
         none,
         {1.3f, 0.85f, 0},
         none,
         PlainAnswer::Overlapping},
        {"clear of a shelf's round volume",
         shelfVolume,
         {0, 1, 0},
         none,
         {1.0f, 0.85f, 1.0f},
         none,
         PlainAnswer::Apart},
        {"under a round volume hung high",
         shelfVolume,
         {0, 3.9f, 0},
         none,
         {0, 0.85f, 0},
         none,
         PlainAnswer::Apart},
    };
    Bullet bullet;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Object shape(c.shape(), c.shapeAt, c.shapeTurn);
        Object walker = Walker(c.walkerAt, c.walkerTurn);
        const PlainAnswer answer = PlainOverlap(walker.body, shape.body);
        EXPECT_EQ(answer, c.expected);
        // The answer must not depend on which argument is the walker.
        EXPECT_EQ(PlainOverlap(shape.body, walker.body), answer) << "either order";
        if (answer != PlainAnswer::Unsure) {
            EXPECT_EQ(bullet.Overlap(walker.body, shape.body), answer == PlainAnswer::Overlapping);
        }
    }
}

// A walker passing a volume on a fine grid of places: wherever the answer is plain it is
// Bullet's, and only a thin shell round touching is left to Bullet.
TEST(PlainOverlap, NeverDisagreesWithBulletAcrossAVolume) {
    Bullet bullet;
    Object box(std::make_unique<btBoxShape>(btVector3(1.4f, 0.75f, 1.0f)), {0.3f, 0.75f, -0.2f},
               AboutY(17));
    int plain = 0, total = 0;
    // 0.0625 is a power of two, so the sums are exact and both ends are included: 81 places a
    // side, 6561 in all.
    for (float x = -2.5f; x <= 2.5f; x += 0.0625f)
        for (float z = -2.5f; z <= 2.5f; z += 0.0625f) {
            Object walker = Walker({x, 0.85f, z});
            const PlainAnswer answer = PlainOverlap(walker.body, box.body);
            ++total;
            if (answer == PlainAnswer::Unsure) continue;
            ++plain;
            ASSERT_EQ(bullet.Overlap(walker.body, box.body), answer == PlainAnswer::Overlapping)
                << "at " << x << ", " << z;
        }
    // Without this, a PlainOverlap that answered Unsure everywhere would pass. The limit is 5904
    // of 6561, so at most 656 places may be Unsure.
    EXPECT_GT(plain, total * 9 / 10);
}

}  // namespace
}  // namespace cs::test
