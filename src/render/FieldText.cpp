/*
 * Turns one field of a component into short text: the field's table entry gives the address, and
 * its kind decides how the bytes there are read. FieldText deals with lists and One with a single
 * value. One casts an untyped address, so a field's kind must match the type really stored, or the
 * read is undefined behaviour. Null references come out as "none" and values with no name as "?".
 */
#include "render/FieldText.hpp"

#include <cstdio>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/anim/AnimationCurve.hpp"
#include "platform/fx/ColorGradient.hpp"
#include "platform/scene/Asset.hpp"
#include "platform/scene/Component.hpp"
#include "platform/scene/Field.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/Template.hpp"

namespace cs {
namespace {

// Keeps three significant digits and drops trailing zeros: 0.12345 gives 0.123, 2.0 gives 2, and
// 1234 turns into 1.23e+03.
std::string Number(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3g", static_cast<double>(v));
    return buf;
}

std::string ObjectPath(const GameObject* o) {
    return o ? o->Path() : "none";
}

std::string One(const FieldInfo& field, const void* p) {
    switch (field.kind) {
        case FieldKind::Bool:
            return *static_cast<const bool*>(p) ? "true" : "false";
        case FieldKind::Int:
            return std::to_string(*static_cast<const int*>(p));
        case FieldKind::Float:
            return Number(*static_cast<const float*>(p));
        case FieldKind::String:
            return std::string(1, '"').append(*static_cast<const std::string*>(p)).append(1, '"');
        case FieldKind::Vec2: {
            const auto& v = *static_cast<const glm::vec2*>(p);
            // Appends rather than "(" + s: GCC 12 warns falsely (-Wrestrict) on the latter.
            return std::string(1, '(')
                .append(Number(v.x))
                .append(", ")
                .append(Number(v.y))
                .append(")");
        }
        case FieldKind::Vec3: {
            const auto& v = *static_cast<const glm::vec3*>(p);
            return std::string(1, '(')
                .append(Number(v.x))
                .append(", ")
                .append(Number(v.y))
                .append(", ")
                .append(Number(v.z))
                .append(")");
        }
        case FieldKind::Color: {
            const auto& v = *static_cast<const glm::vec4*>(p);
            return "rgba(" + Number(v.r) + ", " + Number(v.g) + ", " + Number(v.b) + ", " +
                   Number(v.a) + ")";
        }
        case FieldKind::Sprite:
            return static_cast<const Sprite*>(p)->ref;
        case FieldKind::Object:
            return ObjectPath(field.ObjectAt(p));
        case FieldKind::Component: {
            const Component* c = field.ComponentAt(p);
            // The owning object's path, a colon, then the type's name, which tells apart several
            // components on one object.
            return c ? ObjectPath(&c->Object()) + ":" + std::string(c->Type().name) : "none";
        }
        case FieldKind::Template: {
            const auto& t = *static_cast<const Template*>(p);
            // The reference text wins when there is one; the root's name is only a fallback, and
            // "none" needs both to be missing.
            return t.ref.empty() ? (t.root ? t.root->Name() : "none") : t.ref;
        }
        case FieldKind::Asset: {
            const Asset* a = *static_cast<const Asset* const*>(p);
            return a ? a->Name() : "none";
        }
        case FieldKind::Curve: {
            const auto& keys = static_cast<const AnimationCurve*>(p)->Keys();
            return "curve of " + std::to_string(keys.size()) + " keys";
        }
        case FieldKind::Gradient: {
            const auto* g = static_cast<const ColorGradient*>(p);
            return "gradient of " + std::to_string(g->ColorKeys().size()) + " colours";
        }
        case FieldKind::Enum: {
            // As an unsigned index a negative value would wrap to a huge one, so the single upper
            // bound check below covers both ends.
            const auto i = static_cast<std::size_t>(field.enumGet(p));
            return i < field.enumNames.size() ? std::string(field.enumNames[i]) : "?";
        }
    }
    // Reached only by a kind that matches no case. With no default label, compilers can still warn
    // when a new enumerator is left unhandled.
    return "?";
}

}  // namespace

std::string FieldText(const Component& owner, const FieldInfo& field) {
    // The field table hands out mutable addresses; nothing is written through them here.
    void* base = const_cast<Component*>(&owner);
    void* p = field.Address(base);
    // For a list, p is the address of the container itself, so it must go through listSize and
    // listAt and not straight to One.
    if (!field.isList) return One(field, p);
    const std::size_t n = field.listSize(p);
    std::string out = "[";
    // Shows at most eight elements to keep the text short: a list of 10 prints eight and then the
    // total, while one of exactly 8 has no tail.
    for (std::size_t i = 0; i < n && i < 8; ++i) {
        if (i) out += ", ";
        out += One(field, field.listAt(p, i));
    }
    if (n > 8) out += ", … " + std::to_string(n) + " in all";
    return out + "]";
}

}  // namespace cs
