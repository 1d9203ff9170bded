// World's scene loads: the part of the world that replaces one scene by another at run time.
#include <algorithm>

#include "platform/scene/World.hpp"
#include "platform/services/Log.hpp"

namespace cs {

namespace {
GameObject& RootOf(GameObject& object) {
    GameObject* o = &object;
    while (o->Parent()) o = o->Parent();
    return *o;
}
}  // namespace

void World::KeepAcrossLoads(GameObject& object) {
    GameObject& root = RootOf(object);
    if (!IsKeptAcrossLoads(root)) kept_.push_back(root.Id());
}

bool World::IsKeptAcrossLoads(const GameObject& object) const {
    const GameObject* o = &object;
    while (o->Parent()) o = o->Parent();
    return std::find(kept_.begin(), kept_.end(), o->Id()) != kept_.end();
}

void World::SwapScene() {
    const std::string scene = std::move(pendingScene_);
    pendingScene_.clear();
    std::erase_if(kept_, [&](ObjectId id) { return Get(id) == nullptr; });

    // The old scene goes first and at once, so its single instances have let go of their
    // places before the new scene's claim them.
    const GameObject::ChildList roots = roots_;
    for (GameObject* root : roots)
        if (!root->IsTemplate() && !IsKeptAcrossLoads(*root)) Destroy(*root);
    FlushDestroys();

    const std::string error =
        sceneLoader_ ? sceneLoader_(scene) : std::string("no scene loader is set");
    if (!error.empty()) Log::Error("Loading scene \"" + scene + "\": " + error);
    Start();
}

}  // namespace cs
