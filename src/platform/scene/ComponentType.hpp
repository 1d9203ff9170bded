#pragma once
#include <memory>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/scene/Field.hpp"

namespace cs {

class Component;

/// Run-time description of a component type: its name in content, how to make and copy one,
/// its field table and its operation table. One per type, declared next to the component.
struct ComponentType {
    std::string_view name;
    const ComponentType* base = nullptr;
    std::unique_ptr<Component> (*create)() = nullptr;  // null for abstract bases
    std::unique_ptr<Component> (*clone)(const Component&) = nullptr;
    std::vector<FieldInfo> fields;  // own fields; base fields come first in AllFields
    std::vector<OperationInfo> operations;
    bool hasFrame = false;
    bool hasLateFrame = false;
    bool hasFixedStep = false;
    bool hasIkPass = false;  // overrides OnIkPass: the IK stage calls only these

    bool IsA(const ComponentType& other) const {
        for (const ComponentType* t = this; t; t = t->base)
            if (t == &other) return true;
        return false;
    }
    /// Base fields first. Gathered on the first call and kept: instantiating walks it per
    /// component. Types are described once at start-up and never change afterwards.
    const std::vector<const FieldInfo*>& AllFields() const;
    const FieldInfo* FindField(std::string_view fieldName) const;
    const OperationInfo* FindOperation(std::string_view opName) const;

private:
    mutable std::vector<const FieldInfo*> allFields_;
    mutable bool allFieldsKnown_ = false;
};

/// Description of a data-asset type (for example "sickness", read from content/sicknesses/).
struct AssetType {
    std::string_view name;    // reference prefix: "sickness:Anxiety"
    std::string_view folder;  // under content/
    std::unique_ptr<Asset> (*create)() = nullptr;
    std::vector<FieldInfo> fields;
    const FieldInfo* FindField(std::string_view fieldName) const;
};

/// Every component and asset type known to the program, by name. Each source folder fills it
/// by one explicit call listing its types (RegisterPlatformTypes, RegisterClinicTypes, ...,
/// in <folder>/<Folder>Types.cpp); programs make those calls at start-up.
class TypeRegistry {
public:
    static void Register(const ComponentType& type);
    static void Register(const AssetType& type);
    static const ComponentType* FindComponent(std::string_view name);
    static const AssetType* FindAsset(std::string_view name);
    static const std::vector<const ComponentType*>& Components();
    static const std::vector<const AssetType*>& Assets();
};

namespace detail {
template <class T>
constexpr bool kOverridesFrame = !std::is_same_v<decltype(&T::OnFrame), void (Component::*)()>;
template <class T>
constexpr bool kOverridesLateFrame =
    !std::is_same_v<decltype(&T::OnLateFrame), void (Component::*)()>;
template <class T>
constexpr bool kOverridesFixedStep =
    !std::is_same_v<decltype(&T::OnFixedStep), void (Component::*)()>;
template <class T>
constexpr bool kOverridesIkPass = !std::is_same_v<decltype(&T::OnIkPass), void (Component::*)()>;
}  // namespace detail

/// Builds the description of component type T (T needs a copy constructor for templates).
template <class T>
ComponentType DescribeComponent(std::string_view name, std::vector<FieldInfo> fields,
                                std::vector<OperationInfo> operations = {},
                                const ComponentType* base = nullptr) {
    ComponentType t;
    t.name = name;
    t.base = base;
    if constexpr (!std::is_abstract_v<T>) {
        t.create = +[]() -> std::unique_ptr<Component> { return std::make_unique<T>(); };
        t.clone = +[](const Component& c) -> std::unique_ptr<Component> {
            return std::make_unique<T>(static_cast<const T&>(c));
        };
    }
    t.fields = std::move(fields);
    t.operations = std::move(operations);
    t.hasFrame = detail::kOverridesFrame<T>;
    t.hasLateFrame = detail::kOverridesLateFrame<T>;
    t.hasFixedStep = detail::kOverridesFixedStep<T>;
    t.hasIkPass = detail::kOverridesIkPass<T>;
    return t;
}

template <class T>
AssetType DescribeAsset(std::string_view name, std::string_view folder,
                        std::vector<FieldInfo> fields) {
    AssetType t;
    t.name = name;
    t.folder = folder;
    t.create = +[]() -> std::unique_ptr<Asset> { return std::make_unique<T>(); };
    t.fields = std::move(fields);
    return t;
}

}  // namespace cs
