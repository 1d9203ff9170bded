// Every carrier in the authored clinic holds its books alike: an assistant's stack reads from the
// camera as well as the therapist's, each book as large and at the same place before its chest.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "AuthoredClinic.hpp"
#include "platform/scene/GameObject.hpp"
#include "therapists/AssistanDisplay.hpp"
#include "therapists/PlayerDisplay.hpp"

namespace cs::test {
namespace {

/// Where a slot holds its book, seen from the carrier: its place and the book's drawn size.
struct Held {
    glm::vec3 at;
    float size;
};
Held HeldIn(const GameObject& carrier, const GameObject& slot) {
    const glm::mat4 local = glm::inverse(carrier.LocalToWorld()) * slot.LocalToWorld();
    return {glm::vec3(local[3]), glm::length(glm::vec3(local[1]))};
}

TEST(CarriedStacks, AssistantsHoldTheirBooksAsLargeAndWhereTheTherapistDoes) {
    AuthoredClinic c;
    ASSERT_TRUE(c.loaded);
    const PlayerDisplay& player = c.Find<PlayerDisplay>();
    ASSERT_GE(player.bookPositions.size(), 4u);
    int assistants = 0;
    for (GameObject* o : c.world().AllObjects()) {
        const AssistanDisplay* a = o->IsTemplate() ? nullptr : o->Get<AssistanDisplay>();
        if (!a) continue;
        ++assistants;
        ASSERT_EQ(a->bookPositions.size(), player.bookPositions.size()) << o->Path();
        for (std::size_t i = 0; i < a->bookPositions.size(); ++i) {
            ASSERT_TRUE(a->bookPositions[i] && player.bookPositions[i]) << o->Path() << " " << i;
            const Held mine = HeldIn(player.Object(), *player.bookPositions[i]);
            const Held theirs = HeldIn(*o, *a->bookPositions[i]);
            EXPECT_NEAR(theirs.size, mine.size, 1e-3f) << o->Path() << " slot " << i;
            EXPECT_NEAR(glm::distance(theirs.at, mine.at), 0.0f, 1e-3f)
                << o->Path() << " slot " << i;
        }
    }
    EXPECT_GE(assistants, 1);
}

}  // namespace
}  // namespace cs::test
