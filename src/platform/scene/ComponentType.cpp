/*
 * Answers name lookups on type descriptions and holds the program-wide lists of registered types.
 * Member lookups climb from a type through its bases, while a full field listing runs the other
 * way, root first. Register calls must come before the by-name finds that depend on them, since an
 * unregistered type simply yields null.
 */
#include "platform/scene/ComponentType.hpp"

#include <algorithm>

#include "platform/scene/Asset.hpp"
#include "platform/scene/Component.hpp"

namespace cs {

const std::vector<const FieldInfo*>& ComponentType::AllFields() const {
    if (allFieldsKnown_) return allFields_;
    // The chain is gathered from this type up to the root, then read backwards: for C derived from
    // B derived from A, the result is A's fields, B's, then C's. The kept pointers aim into those
    // fields vectors, which must not change afterwards.
    std::vector<const ComponentType*> chain;
    for (const ComponentType* t = this; t; t = t->base) chain.push_back(t);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const FieldInfo& f : (*it)->fields) allFields_.push_back(&f);
    allFieldsKnown_ = true;
    return allFields_;
}

// The most derived type is searched first, so its field hides a base field of the same name;
// AllFields still lists both.
const FieldInfo* ComponentType::FindField(std::string_view fieldName) const {
    for (const ComponentType* t = this; t; t = t->base)
        for (const FieldInfo& f : t->fields)
            if (f.name == fieldName) return &f;
    return nullptr;
}

const OperationInfo* ComponentType::FindOperation(std::string_view opName) const {
    for (const ComponentType* t = this; t; t = t->base)
        for (const OperationInfo& op : t->operations)
            if (op.name == opName) return &op;
    return nullptr;
}

const FieldInfo* AssetType::FindField(std::string_view fieldName) const {
    for (const FieldInfo& f : fields)
        if (f.name == fieldName) return &f;
    return nullptr;
}

namespace {
struct Registry {
    std::vector<const ComponentType*> components;
    std::vector<const AssetType*> assets;
};
Registry& registry() {
    static Registry r;
    return r;
}
}  // namespace

// Duplicates are judged by address, not name. Of two descriptions sharing a name, FindComponent
// returns the one registered first.
void TypeRegistry::Register(const ComponentType& type) {
    auto& list = registry().components;
    if (std::find(list.begin(), list.end(), &type) == list.end()) list.push_back(&type);
}

void TypeRegistry::Register(const AssetType& type) {
    auto& list = registry().assets;
    if (std::find(list.begin(), list.end(), &type) == list.end()) list.push_back(&type);
}

const ComponentType* TypeRegistry::FindComponent(std::string_view name) {
    for (const ComponentType* t : registry().components)
        if (t->name == name) return t;
    return nullptr;
}

const AssetType* TypeRegistry::FindAsset(std::string_view name) {
    for (const AssetType* t : registry().assets)
        if (t->name == name) return t;
    return nullptr;
}

const std::vector<const ComponentType*>& TypeRegistry::Components() {
    return registry().components;
}
const std::vector<const AssetType*>& TypeRegistry::Assets() {
    return registry().assets;
}

}  // namespace cs
