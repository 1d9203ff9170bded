/*
 * Writes the state of a world, a single object or the stored preferences as JSON. Walk flattens
 * the object tree into one list, and Dumper turns each object into its transform, tag, flags and
 * components, reading the component fields through the same field tables that the loader fills
 * them from. References are written as paths or names, not as nested objects, so objects that
 * refer to each other cannot make the dump loop. Whatever has no readable value becomes null.
 */
#include "data/StateDump.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <variant>

#include "platform/anim/AnimationCurve.hpp"
#include "platform/fx/ColorGradient.hpp"
#include "platform/prefs/PrefsStore.hpp"
#include "platform/scene/Asset.hpp"
#include "platform/scene/ComponentType.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"

namespace cs {
namespace {

using Json = nlohmann::json;

// The shortest text that reads back as the same float, so 0.1f dumps as 0.1, not 0.100000001.
Json Number(float f) {
    // JSON has no way to write infinity or NaN, so both become null.
    if (!std::isfinite(f)) return nullptr;
    char buf[32];
    // to_chars writes no terminator, and strtod below needs one. The shortest form of a float is
    // far below 32 characters, so there is room for it.
    const auto end = std::to_chars(buf, buf + sizeof buf, f).ptr;
    *end = '\0';
    return std::strtod(buf, nullptr);
}

// Reads n floats in a row from v. Callers pass the address of a vector's x, so n must not exceed
// that vector's component count.
Json Vec(const float* v, int n) {
    Json a = Json::array();
    for (int i = 0; i < n; ++i) a.push_back(Number(v[i]));
    return a;
}

std::string ColorText(const glm::vec4& c) {
    // Nine characters and the terminator: "#" and four pairs of hex digits.
    char buf[10];
    auto byte = [](float x) {
        // Clamping keeps each channel to two digits, which the buffer size depends on. Rounding
        // goes to the nearest step: 0.5 gives 127.5, then 128, so (1, 0.5, 0, 1) reads
        // "#FF8000FF".
        return static_cast<unsigned>(std::lround(std::clamp(x, 0.0f, 1.0f) * 255.0f));
    };
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", byte(c.r), byte(c.g), byte(c.b), byte(c.a));
    return buf;
}

template <class E>
Json EnumName(E value) {
    // The value serves as an index, so the names must stand in enumerator order from 0. A negative
    // value turns into a huge index and reads as null, like any other value past the end.
    const auto& names = EnumNames<E>::names;
    const auto i = static_cast<std::size_t>(value);
    return i < names.size() ? Json(std::string(names[i])) : Json(nullptr);
}

// Written in the authored form, so a dumped curve or gradient loads back as it stands.
Json CurveJson(const AnimationCurve& curve) {
    Json keys = Json::array();
    for (const CurveKey& k : curve.Keys())
        keys.push_back(
            {Number(k.time), Number(k.value), Number(k.inTangent), Number(k.outTangent)});
    return {{"keys", std::move(keys)},
            {"preWrap", EnumName(curve.PreWrap())},
            {"postWrap", EnumName(curve.PostWrap())}};
}

Json GradientJson(const ColorGradient& g) {
    Json colors = Json::array(), alphas = Json::array();
    // Colour and alpha have separate keys, so the colour gets a dummy alpha of 1 and substr cuts
    // it off again: "#FF8000FF" becomes "#FF8000". Each key is a [time, colour] pair; as it starts
    // with a number, the JSON library keeps it as an array.
    for (const GradientColorKey& k : g.ColorKeys())
        colors.push_back({Number(k.time), ColorText(glm::vec4(k.color, 1.0f)).substr(0, 7)});
    for (const GradientAlphaKey& k : g.AlphaKeys())
        alphas.push_back({Number(k.time), Number(k.alpha)});
    return {{"colorKeys", std::move(colors)},
            {"alphaKeys", std::move(alphas)},
            {"mode", EnumName(g.Mode())}};
}

// A reference whose target has been destroyed reads as null: every reference field is a Ref.
class Dumper {
public:
    Json Object(const GameObject& o) const {
        Json j;
        j["path"] = o.Path();
        j["tag"] = o.Tag();
        j["active"] = o.ActiveInHierarchy();
        j["activeSelf"] = o.ActiveSelf();
        // Named copies, because Vec reads through a pointer into them.
        const glm::vec3 p = o.Position(), r = o.Euler(), s = o.LossyScale();
        j["position"] = Vec(&p.x, 3);
        j["rotation"] = Vec(&r.x, 3);
        j["scale"] = Vec(&s.x, 3);
        Json comps = Json::array();
        for (const auto& c : o.Components()) {
            Json cj;
            cj["type"] = std::string(c->Type().name);
            cj["enabled"] = c->Enabled();
            // Fields share one JSON object with "type" and "enabled". The loader handles those two
            // keys before it looks at the field table, so no field should use either name.
            for (const FieldInfo* f : c->Type().AllFields())
                cj[std::string(f->name)] = Field(*f, static_cast<void*>(c.get()));
            comps.push_back(std::move(cj));
        }
        j["components"] = std::move(comps);
        return j;
    }

private:
    // A list field becomes an array with one Value per element, and an empty list becomes [], not
    // null. The kind describes the element, so Value works the same for both forms.
    Json Field(const FieldInfo& f, void* owner) const {
        void* member = f.Address(owner);
        if (!f.isList) return Value(f, member);
        Json a = Json::array();
        const std::size_t n = f.listSize(member);
        for (std::size_t i = 0; i < n; ++i) a.push_back(Value(f, f.listAt(member, i)));
        return a;
    }

    // The slot is untyped, and the field's kind alone decides the cast, so each case must name
    // exactly the type stored for that kind. A kind without a case falls through to null.
    Json Value(const FieldInfo& f, const void* slot) const {
        switch (f.kind) {
            case FieldKind::Bool:
                return *static_cast<const bool*>(slot);
            case FieldKind::Int:
                return *static_cast<const int*>(slot);
            case FieldKind::Float:
                return Number(*static_cast<const float*>(slot));
            case FieldKind::String:
                return *static_cast<const std::string*>(slot);
            case FieldKind::Vec2:
                return Vec(&static_cast<const glm::vec2*>(slot)->x, 2);
            case FieldKind::Vec3:
                return Vec(&static_cast<const glm::vec3*>(slot)->x, 3);
            case FieldKind::Color:
                return ColorText(*static_cast<const glm::vec4*>(slot));
            case FieldKind::Sprite: {
                const std::string& ref = static_cast<const Sprite*>(slot)->ref;
                return ref.empty() ? Json(nullptr) : Json(ref);
            }
            case FieldKind::Object: {
                const GameObject* o = f.ObjectAt(slot);
                return o ? Json(o->Path()) : Json(nullptr);
            }
            // Gives the path of the object that holds the component, without the component's type,
            // so references to two components of one object read alike.
            case FieldKind::Component: {
                const Component* c = f.ComponentAt(slot);
                return c ? Json(c->Object().Path()) : Json(nullptr);
            }
            case FieldKind::Template: {
                const Template& t = *static_cast<const Template*>(slot);
                return t ? Json(t.ref) : Json(nullptr);
            }
            // The slot holds a plain asset pointer, which may be null. The text takes the authored
            // form: a sickness named "Flu" reads "sickness:Flu".
            case FieldKind::Asset: {
                const Asset* a = *static_cast<const Asset* const*>(slot);
                if (!a) return nullptr;
                return std::string(a->Type().name) + ":" + a->Name();
            }
            case FieldKind::Curve:
                return CurveJson(*static_cast<const AnimationCurve*>(slot));
            case FieldKind::Gradient:
                return GradientJson(*static_cast<const ColorGradient*>(slot));
            case FieldKind::Enum: {
                const auto i = static_cast<std::size_t>(f.enumGet(slot));
                return i < f.enumNames.size() ? Json(std::string(f.enumNames[i])) : Json(nullptr);
            }
        }
        return nullptr;
    }
};

// Parents come before their children in the list. A template or destroyed object ends the walk
// there, so nothing below it is dumped either; inactive objects are kept.
void Walk(const Dumper& d, const GameObject& o, Json& out) {
    if (o.IsTemplate() || o.IsDestroyed()) return;
    out.push_back(d.Object(o));
    for (const GameObject* child : o.Children()) Walk(d, *child, out);
}

}  // namespace

nlohmann::json StateDump::Objects(const World& world) {
    const Dumper d;
    Json objects = Json::array();
    for (const GameObject* root : world.Roots()) Walk(d, *root, objects);
    Json j;
    j["objects"] = std::move(objects);
    return j;
}

// Dumps just this object, without its children, and does not apply the template and destroyed
// tests that Walk makes.
nlohmann::json StateDump::Object(const GameObject& object) {
    return Dumper().Object(object);
}

nlohmann::json StateDump::Prefs(const PrefsStore& prefs) {
    // Starts as an object so that empty preferences dump as {} and not as null.
    Json j = Json::object();
    for (const PrefsStore::Entry& e : prefs.All()) {
        // Any entry that is not an integer is taken to be a float; std::get would throw if the
        // variant held some third type.
        if (const auto* i = std::get_if<std::int32_t>(&e.value))
            j[e.key] = *i;
        else
            j[e.key] = Number(std::get<float>(e.value));
    }
    return j;
}

}  // namespace cs
