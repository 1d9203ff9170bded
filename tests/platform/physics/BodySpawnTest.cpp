#include <gtest/gtest.h>

#include "PhysicsFixture.hpp"

namespace cs::test {
namespace {

// However a body comes into the world, it falls under gravity from its first step, and its box
// (however late it was added) is what it lands on.
enum class Spawn { BeforeStart, BodyAfterStart, ObjectAfterStart, FromTemplate, ColliderAfterBody };

struct SpawnCase {
    const char* name;
    Spawn spawn;
};

void AddBox(PhysicsFixture& f, GameObject& o) {
    f.s.Add<BoxCollider>(o, [](BoxCollider& b) { b.size = glm::vec3(1.0f); });
}

void AddBody(PhysicsFixture& f, GameObject& o) {
    f.s.Add<RigidBody>(o, [](RigidBody& b) { b.useGravity = true; });
}

GameObject& Spawned(PhysicsFixture& f, Spawn spawn, glm::vec3 at) {
    switch (spawn) {
        case Spawn::BeforeStart:
            break;  // made with the scene below
        case Spawn::BodyAfterStart: {
            GameObject& o = *f.s.world().FindByPath("Crate");
            AddBody(f, o);
            return o;
        }
        case Spawn::ObjectAfterStart: {
            GameObject& o = f.s.Object("Crate").At(at);
            AddBox(f, o);
            AddBody(f, o);
            f.s.Start();  // a made object is dormant until the world starts it
            return o;
        }
        case Spawn::FromTemplate: {
            GameObject& tpl = f.s.TemplateObject("CrateTemplate");
            AddBox(f, tpl);
            AddBody(f, tpl);
            return f.s.world().Instantiate(tpl, at, glm::quat(1, 0, 0, 0));
        }
        case Spawn::ColliderAfterBody: {
            GameObject& o = *f.s.world().FindByPath("Crate");
            AddBox(f, o);
            return o;
        }
    }
    return *f.s.world().FindByPath("Crate");
}

class BodySpawn : public ::testing::TestWithParam<SpawnCase> {};

TEST_P(BodySpawn, FallsUnderGravity) {
    const Spawn spawn = GetParam().spawn;
    const glm::vec3 at(0, 6, 0);
    PhysicsFixture f;
    f.Box("Floor", {0, -0.5f, 0}, {20, 1, 20}, false);
    if (spawn != Spawn::ObjectAfterStart && spawn != Spawn::FromTemplate) {
        GameObject& o = f.s.Object("Crate").At(at);
        if (spawn != Spawn::ColliderAfterBody) AddBox(f, o);
        if (spawn != Spawn::BodyAfterStart) AddBody(f, o);
    }
    f.s.Start();
    f.Steps(5);  // the world has been running a while
    GameObject& crate = Spawned(f, spawn, at);
    ASSERT_NE(crate.Get<RigidBody>(), nullptr);
    const float from = crate.Position().y;
    f.Steps(30);
    // 0.6 s of free fall from rest drops 1.77 m (more if it was falling already); a body that
    // never joined the world stays where it was.
    EXPECT_LT(crate.Position().y, from - 1.7f);
    f.Steps(150);  // rests on its unit box, not on a bare point, nor below the floor
    EXPECT_NEAR(crate.Position().y, 0.5f, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(
    PhysicsRigidBody, BodySpawn,
    ::testing::Values(SpawnCase{"MadeBeforeStart", Spawn::BeforeStart},
                      SpawnCase{"BodyAddedAfterStart", Spawn::BodyAfterStart},
                      SpawnCase{"ObjectMadeAfterStart", Spawn::ObjectAfterStart},
                      SpawnCase{"SpawnedFromTemplate", Spawn::FromTemplate},
                      SpawnCase{"ColliderAddedAfterBody", Spawn::ColliderAfterBody}),
    [](const ::testing::TestParamInfo<SpawnCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace cs::test
