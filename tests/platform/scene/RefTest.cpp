#include <gtest/gtest.h>

#include "platform/physics/Collider.hpp"
#include "support/CountingComponent.hpp"
#include "support/SceneBuilder.hpp"

namespace cs::test {
namespace {

// A reference reads its target while it lives and null once it is freed, also when a new
// object takes the freed slot; a component reference also checks the type in its slot.
TEST(Ref, ReadsTheTargetWhileItLivesAndNullOnceItIsFreed) {
    SceneBuilder s;
    GameObject& target = s.Object("Target");
    CountingComponent& counter = s.Add<CountingComponent>(target);
    BoxCollider& box = s.Add<BoxCollider>(target);
    s.Start();

    Ref<GameObject> object = &target;
    Ref<BoxCollider> boxRef = &box;
    Ref<Component> any = &counter;
    Ref<Collider> base = &box;
    const Ref<BoxCollider> none;
    EXPECT_EQ(object, &target);
    EXPECT_EQ(boxRef.Get(), &box);
    EXPECT_EQ(any.Get(), &counter);
    EXPECT_EQ(base.Get(), &box);
    EXPECT_FALSE(none);
    EXPECT_TRUE(boxRef == &box && boxRef != nullptr);
    EXPECT_FLOAT_EQ(boxRef->size.x, box.size.x);

    s.world().Destroy(target);
    EXPECT_EQ(object.Get(), nullptr) << "gone from the call on, though freed at the frame's end";
    EXPECT_EQ(boxRef.Get(), nullptr);
    s.Frames(1);
    EXPECT_EQ(object.Get(), nullptr);
    EXPECT_EQ(boxRef.Get(), nullptr);
    EXPECT_EQ(any.Get(), nullptr);
    EXPECT_FALSE(base);

    GameObject& next = s.Object("Next");  // takes the freed slot
    s.Add<BoxCollider>(next);
    s.Start();
    EXPECT_EQ(next.Id().index, object.Id().index);
    EXPECT_EQ(object.Get(), nullptr);
    EXPECT_EQ(boxRef.Get(), nullptr);
}

}  // namespace
}  // namespace cs::test
