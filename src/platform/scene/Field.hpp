#pragma once
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/scene/Ref.hpp"
#include "platform/scene/Template.hpp"

namespace cs {

class Component;
class GameObject;
class Asset;
struct ComponentType;
struct AssetType;

/// What a field holds. The loader, the content checker, the state dump and Instantiate's
/// reference remapping all work from this, so a field is spelled once, in its field table.
enum class FieldKind {
    Bool,
    Int,
    Float,
    String,
    Vec2,
    Vec3,
    Color,  // glm::vec4, authored as "#RRGGBB" or "#RRGGBBAA"
    Sprite,
    Object,     // Ref<GameObject>
    Component,  // Ref<T> of a component type T
    Template,
    Asset,     // const pointer to a data asset type
    Curve,     // AnimationCurve
    Gradient,  // ColorGradient
    Enum,      // an enum type with EnumNames, authored by the name of its value
};

/// Access to one field on an owner (a component or an asset), type-erased.
struct FieldInfo {
    std::string_view name;
    FieldKind kind = FieldKind::Int;
    bool isList = false;
    const ComponentType* (*componentType)() = nullptr;  // for Component refs
    const AssetType* (*assetType)() = nullptr;          // for Asset refs

    void* (*address)(void* owner) = nullptr;  // the member (or the vector, for lists)
    std::size_t (*listSize)(const void* list) = nullptr;
    void (*listResize)(void* list, std::size_t n) = nullptr;
    void* (*listAt)(void* list, std::size_t i) = nullptr;

    std::span<const std::string_view> enumNames;  // for Enum: value i is named enumNames[i]
    int (*enumGet)(const void* slot) = nullptr;
    void (*enumSet)(void* slot, int value) = nullptr;

    // Object and Component fields: the target of the Ref, null once it has been freed.
    GameObject* (*objectGet)(const void* slot) = nullptr;
    void (*objectSet)(void* slot, GameObject* target) = nullptr;
    Component* (*componentGet)(const void* slot) = nullptr;
    void (*componentSet)(void* slot, Component* target) = nullptr;

    void* Address(void* owner) const { return address(owner); }
    GameObject* ObjectAt(const void* slot) const { return objectGet(slot); }
    void SetObjectAt(void* slot, GameObject* target) const { objectSet(slot, target); }
    Component* ComponentAt(const void* slot) const { return componentGet(slot); }
    /// `target` must be of the field's component type (or null).
    void SetComponentAt(void* slot, Component* target) const { componentSet(slot, target); }
};

template <class T>
struct FieldTraits;  // kind of a member type; a type declared elsewhere specialises it there

/// The content names of an enum's values, in value order from 0:
/// `template <> struct EnumNames<FillMethod> { static constexpr std::array<std::string_view, 2>
/// names{"simple", "radial"}; };` makes a FillMethod member an Enum field.
template <class E>
struct EnumNames;

#define CS_FIELD_KIND(T, K)                             \
    template <>                                         \
    struct FieldTraits<T> {                             \
        static constexpr FieldKind kind = FieldKind::K; \
    };
CS_FIELD_KIND(bool, Bool)
CS_FIELD_KIND(int, Int)
CS_FIELD_KIND(float, Float)
CS_FIELD_KIND(std::string, String)
CS_FIELD_KIND(glm::vec2, Vec2)
CS_FIELD_KIND(glm::vec3, Vec3)
CS_FIELD_KIND(glm::vec4, Color)
CS_FIELD_KIND(cs::Sprite, Sprite)
CS_FIELD_KIND(cs::Template, Template)
#undef CS_FIELD_KIND

namespace detail {

template <class M>
struct MemberOf;
template <class C, class T>
struct MemberOf<T C::*> {
    using Owner = C;
    using Type = T;
};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {
    using Element = T;
};

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
    using Target = T;
};

template <class E>
void FillKind(FieldInfo& info) {
    if constexpr (std::is_same_v<E, Ref<GameObject>>) {
        info.kind = FieldKind::Object;
        info.objectGet =
            +[](const void* slot) -> GameObject* { return *static_cast<const E*>(slot); };
        info.objectSet = +[](void* slot, GameObject* target) { *static_cast<E*>(slot) = target; };
    } else if constexpr (IsRef<E>::value) {
        using Target = typename IsRef<E>::Target;
        static_assert(std::is_base_of_v<Component, Target>, "a Ref field names a component type");
        info.kind = FieldKind::Component;
        info.componentType = +[]() -> const ComponentType* { return &Target::StaticType(); };
        info.componentGet =
            +[](const void* slot) -> Component* { return static_cast<const E*>(slot)->Get(); };
        info.componentSet = +[](void* slot, Component* target) {
            static_cast<E*>(slot)->Set(static_cast<Target*>(target));
        };
    } else if constexpr (std::is_pointer_v<E>) {
        // A reference to an object or a component is a Ref, so it can never dangle.
        using Pointee = std::remove_cv_t<std::remove_pointer_t<E>>;
        static_assert(std::is_base_of_v<Asset, Pointee>,
                      "a pointer field names a data asset; an object or component field is a Ref");
        info.kind = FieldKind::Asset;
        info.assetType = +[]() -> const AssetType* { return &Pointee::StaticType(); };
    } else if constexpr (std::is_enum_v<E>) {
        static_assert(EnumNames<E>::names.size() > 0, "an enum field needs EnumNames");
        info.kind = FieldKind::Enum;
        info.enumNames = EnumNames<E>::names;
        info.enumGet =
            +[](const void* slot) { return static_cast<int>(*static_cast<const E*>(slot)); };
        info.enumSet =
            +[](void* slot, int value) { *static_cast<E*>(slot) = static_cast<E>(value); };
    } else {
        info.kind = FieldTraits<E>::kind;
    }
}

// Owners are Component or Asset subclasses; the void* handed in points at that base.
template <class Owner>
Owner* Downcast(void* base) {
    if constexpr (std::is_base_of_v<Component, Owner>) {
        return static_cast<Owner*>(static_cast<Component*>(base));
    } else {
        return static_cast<Owner*>(static_cast<Asset*>(base));
    }
}

}  // namespace detail

/// One entry of a field table: `Field<&PlayerDisplay::walkSpeed>("walkSpeed")`.
template <auto Member>
FieldInfo Field(std::string_view name) {
    using Traits = detail::MemberOf<decltype(Member)>;
    using Owner = typename Traits::Owner;
    using T = typename Traits::Type;
    FieldInfo info;
    info.name = name;
    info.address = +[](void* base) -> void* { return &(detail::Downcast<Owner>(base)->*Member); };
    if constexpr (detail::IsVector<T>::value) {
        using E = typename detail::IsVector<T>::Element;
        info.isList = true;
        detail::FillKind<E>(info);
        info.listSize = +[](const void* v) { return static_cast<const T*>(v)->size(); };
        info.listResize = +[](void* v, std::size_t n) { static_cast<T*>(v)->resize(n); };
        info.listAt = +[](void* v, std::size_t i) -> void* { return &(*static_cast<T*>(v))[i]; };
    } else {
        detail::FillKind<T>(info);
    }
    return info;
}

/// An operation a button can call by name: `Operation<&CanvasManager::NextLevel>("NextLevel")`,
/// or with one integer the button supplies: `Operation<&UpgradePointDisplay::BuyAi>("BuyAi")`.
struct OperationInfo {
    std::string_view name;
    void (*invoke)(Component&, int argument) = nullptr;  // the argument is ignored by plain ones
    bool takesArgument = false;
};

template <auto Method>
OperationInfo Operation(std::string_view name) {
    using Owner = typename detail::MemberOf<decltype(Method)>::Owner;
    if constexpr (std::is_invocable_v<decltype(Method), Owner&, int>) {
        return {name, +[](Component& c, int a) { (static_cast<Owner&>(c).*Method)(a); }, true};
    } else {
        return {name, +[](Component& c, int) { (static_cast<Owner&>(c).*Method)(); }, false};
    }
}

}  // namespace cs
