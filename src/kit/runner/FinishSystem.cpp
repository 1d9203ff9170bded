/*
 * Spawns the finish pieces from a routine, started on activation when isSpawnOnActivation is set.
 * Create makes each piece a child of this object, places, turns, colours and labels it, records it
 * in finishPiecesList, and then waits for the next fixed step. An unset template ends the routine
 * before the first piece.
 */
#include "kit/runner/FinishSystem.hpp"

#include <string>

#include "platform/scene/GameObject.hpp"
#include "platform/scene/Renderables.hpp"
#include "platform/scene/World.hpp"
#include "platform/ui/UiElements.hpp"

namespace cs {

const ComponentType& FinishSystem::StaticType() {
    using M = FinishSystem;
    static const ComponentType type = DescribeComponent<M>(
        "FinishSystem",
        {Field<&M::isSpawnOnActivation>("isSpawnOnActivation"),
         Field<&M::spawnAmount>("spawnAmount"), Field<&M::template_>("template"),
         Field<&M::finishPiecesList>("finishPiecesList"), Field<&M::offset>("offset"),
         Field<&M::rotation>("rotation"), Field<&M::gradients>("gradients")});
    return type;
}

void FinishSystem::OnActivate() {
    if (isSpawnOnActivation) StartRoutine(Create(spawnAmount));
}

Routine FinishSystem::Create(int amount) {
    if (!template_) co_return;
    for (int i = 0; i < amount; ++i) {
        GameObject& piece = GetWorld().Instantiate(*template_.root, &Object());
        // Piece i stands i offsets from this object: with offset (0, 0, 3), the piece labelled 3X
        // has i = 2 and lies 6 metres along z.
        piece.SetPosition(Object().Position() + offset * static_cast<float>(i));
        piece.SetLocalEuler(rotation);
        // With a spawnAmount of 4, the pieces sample the gradient at 0, 0.25, 0.5 and 0.75.
        if (!gradients.empty()) {
            // The first piece takes the start colour; the last stops one step short of the end.
            const float at =
                spawnAmount > 0 ? static_cast<float>(i) / static_cast<float>(spawnAmount) : 0.0f;
            if (auto* mesh = piece.GetInChildren<MeshRenderer>(true))
                mesh->color = gradients.front().Evaluate(at);
        }
        if (auto* label = piece.GetInChildren<TextLabel>(true))
            label->text = std::to_string(i + 1) + "X";
        finishPiecesList.push_back(&piece);
        co_await NextFixedStep{};
    }
}

}  // namespace cs
