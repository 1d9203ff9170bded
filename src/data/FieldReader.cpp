/*
 * Writes authored JSON values into the typed members of components and assets, refusing whatever
 * does not fit. Apply finds the member and splits lists into items, and ApplyOne converts one
 * value according to the field's kind, handing curves, gradients, sprites and component references
 * to their own methods. Templates, assets and the content folder come from the library, while
 * scene objects are looked up in the scope. References are resolved on the spot, so the objects
 * and components they name must already exist. Each failure throws a ContentError carrying the
 * file, the JSON path, what was expected and what was found.
 */
#include "data/FieldReader.hpp"

#include <cctype>
#include <cstdint>
#include <limits>
#include <optional>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "data/ContentLibrary.hpp"
#include "data/ContentPath.hpp"
#include "data/ContentWords.hpp"
#include "platform/anim/AnimationCurve.hpp"
#include "platform/fx/ColorGradient.hpp"
#include "platform/scene/ComponentType.hpp"
#include "platform/scene/GameObject.hpp"

namespace cs {
namespace {

using ContentWords::Describe;
using ContentWords::KindPhrase;
using ContentWords::TypePhrase;

// Empty text is not hex. IsEmojiCode relies on this to refuse empty parts.
bool IsHex(std::string_view s) {
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return !s.empty();
}

// Gives nothing for a malformed colour and leaves the message to the caller, which knows the path.
// Both forms start from all ones, so a colour without alpha is opaque.
std::optional<glm::vec4> ParseColor(const ContentJson& v) {
    if (v.is_string()) {
        const std::string& s = v.get_ref<const std::string&>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#' ||
            !IsHex(std::string_view(s).substr(1)))
            return std::nullopt;
        glm::vec4 c{1.0f};
        // Seven characters give three channels and nine give four. "#FF8000" reads FF, 80 and 00
        // as 1.0, 128/255 (about 0.502) and 0.0, and alpha stays 1. The hex check above means
        // std::stoi cannot throw here.
        for (std::size_t i = 0; i * 2 + 1 < s.size(); ++i)
            c[static_cast<int>(i)] =
                static_cast<float>(std::stoi(s.substr(1 + i * 2, 2), nullptr, 16)) / 255.0f;
        return c;
    }
    if (!v.is_array() || (v.size() != 3 && v.size() != 4)) return std::nullopt;
    glm::vec4 c{1.0f};
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (!v[i].is_number()) return std::nullopt;
        const double x = v[i].get<double>();
        // Array channels are fractions, so a colour written as [255, 128, 0] is refused rather
        // than clamped.
        if (x < 0.0 || x > 1.0) return std::nullopt;
        c[static_cast<int>(i)] = static_cast<float>(x);
    }
    return c;
}

// Requires exactly N numbers. The result is built apart from the field, so a bad second number
// does not leave half a vector in the object.
template <int N>
std::optional<glm::vec<N, float>> ParseVec(const ContentJson& v) {
    if (!v.is_array() || v.size() != N) return std::nullopt;
    glm::vec<N, float> out{0.0f};
    for (int i = 0; i < N; ++i) {
        if (!v[static_cast<std::size_t>(i)].is_number()) return std::nullopt;
        out[i] = v[static_cast<std::size_t>(i)].template get<float>();
    }
    return out;
}

// The index of `name` among an enum's value names, or -1.
int EnumIndex(std::span<const std::string_view> names, std::string_view name) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<int>(i);
    return -1;
}

// A key is [time, value] or [time, value, inTangent, outTangent]; tangents are slopes.
std::optional<CurveKey> ParseCurveKey(const ContentJson& v) {
    if (!v.is_array() || (v.size() != 2 && v.size() != 4)) return std::nullopt;
    for (const ContentJson& x : v)
        if (!x.is_number()) return std::nullopt;
    // With two numbers the tangents keep the defaults of CurveKey; they are replaced as a pair or
    // not at all, since a key of three numbers is refused above.
    CurveKey k{v[0].get<float>(), v[1].get<float>()};
    if (v.size() == 4) {
        k.inTangent = v[2].get<float>();
        k.outTangent = v[3].get<float>();
    }
    return k;
}

// Gradient keys: [time, colour] for colour keys, [time, alpha] for alpha keys; time in 0..1.
bool GradientTime(const ContentJson& v, float& time) {
    if (!v.is_number()) return false;
    const double t = v.get<double>();
    // `time` is written even when the value is out of range, so callers must test the result
    // before using it. The range test works on the double: 1.00000001 is refused although it would
    // round to 1.0f.
    time = static_cast<float>(t);
    return t >= 0.0 && t <= 1.0;
}

// "1F630" or a sequence such as "1F468-200D-2695-FE0F".
bool IsEmojiCode(std::string_view code) {
    if (code.empty()) return false;
    std::size_t start = 0;
    // Using <= gives the text after the last dash its turn, even when it is empty, so "1F468-" is
    // refused like "1F468--200D". Parts are checked for form alone (one to six hex digits), not
    // for being real code points.
    while (start <= code.size()) {
        const std::size_t dash = std::min(code.find('-', start), code.size());
        const std::string_view part = code.substr(start, dash - start);
        if (part.size() > 6 || !IsHex(part)) return false;
        start = dash + 1;
    }
    return true;
}

std::string Quoted(std::string_view s) {
    return ContentJson(std::string(s)).dump();
}

// "a text label" without its article, for "an object with no text label".
std::string Bare(std::string_view typeName) {
    // TypePhrase puts "a " or "an " in front, so the first space is the one after the article and
    // the rest is the bare name.
    std::string phrase = TypePhrase(typeName);
    return phrase.substr(phrase.find(' ') + 1);
}

}  // namespace

// Throws and does not return, so the code after a failed check can use the value as already
// proven.
void FieldReader::Fail(const std::string& path, std::string_view expected,
                       std::string_view found) const {
    throw ContentError(file_, path, expected, found);
}

void FieldReader::Apply(const FieldInfo& field, void* owner, const ContentJson& value,
                        const std::string& path) const {
    void* member = field.Address(owner);
    if (!field.isList) {
        ApplyOne(field, member, value, path);
        return;
    }
    if (!value.is_array()) Fail(path, KindPhrase(field), Describe(value));
    // The list gets its final size before any slot is taken, so listAt has an element for each
    // index and no later growth can move the slots. Items then go through ApplyOne with their
    // index added to the path, so a bad third item of "prices" is reported at "prices/2".
    field.listResize(member, value.size());
    for (std::size_t i = 0; i < value.size(); ++i)
        ApplyOne(field, field.listAt(member, i), value[i], path + ContentWords::PathStep(i));
}

// Converts a single value, either a plain field or one list item, into `slot`, which must point to
// storage of the type that field.kind implies, since the casts below are unchecked. The phrase is
// asked for as a list item because `v` is one item even when the field is a list.
void FieldReader::ApplyOne(const FieldInfo& field, void* slot, const ContentJson& v,
                           const std::string& path) const {
    const std::string expected = KindPhrase(field, true);
    auto fail = [&]() { Fail(path, expected, Describe(v)); };
    // Null clears these kinds. Sprites accept null too, but in ApplySprite; for the remaining
    // kinds null falls through to the type checks and is refused.
    const bool isReference = field.kind == FieldKind::Object ||
                             field.kind == FieldKind::Component ||
                             field.kind == FieldKind::Template || field.kind == FieldKind::Asset;
    if (v.is_null() && isReference) {  // an authored "none"
        switch (field.kind) {
            case FieldKind::Object:
                field.SetObjectAt(slot, nullptr);
                break;
            case FieldKind::Component:
                field.SetComponentAt(slot, nullptr);
                break;
            case FieldKind::Template:
                *static_cast<Template*>(slot) = Template{};
                break;
            // Only Asset can arrive here, as isReference admits four kinds and the other three
            // have cases above.
            default:
                *static_cast<const Asset**>(slot) = nullptr;
                break;
        }
        return;
    }
    switch (field.kind) {
        case FieldKind::Bool:
            if (!v.is_boolean()) fail();
            *static_cast<bool*>(slot) = v.get<bool>();
            return;
        case FieldKind::Int: {
            if (!v.is_number_integer()) fail();
            // The JSON library keeps non-negative parsed integers as unsigned, so the two forms
            // are compared separately; reading a huge unsigned value as signed could wrap it into
            // range. For example 3000000000 exceeds 2147483647 and is refused instead of turning
            // negative. A number written as 1.0 is not an integer and has already failed.
            const bool fits =
                v.is_number_unsigned()
                    ? v.get<std::uint64_t>() <= std::numeric_limits<std::int32_t>::max()
                    : v.get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                          v.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max();
            if (!fits) Fail(path, expected, Describe(v) + ", outside the 32-bit range");
            *static_cast<int*>(slot) = static_cast<int>(v.get<std::int64_t>());
            return;
        }
        case FieldKind::Float:
            // Whole numbers are accepted as well, so an author may write 2 for 2.0.
            if (!v.is_number()) fail();
            *static_cast<float*>(slot) = v.get<float>();
            return;
        case FieldKind::String:
            if (!v.is_string()) fail();
            *static_cast<std::string*>(slot) = v.get<std::string>();
            return;
        case FieldKind::Vec2: {
            const auto p = ParseVec<2>(v);
            if (!p) fail();
            *static_cast<glm::vec2*>(slot) = *p;
            return;
        }
        case FieldKind::Vec3: {
            const auto p = ParseVec<3>(v);
            if (!p) fail();
            *static_cast<glm::vec3*>(slot) = *p;
            return;
        }
        case FieldKind::Color: {
            const auto c = ParseColor(v);
            if (!c) fail();
            *static_cast<glm::vec4*>(slot) = *c;
            return;
        }
        case FieldKind::Sprite:
            ApplySprite(field, slot, v, path);
            return;
        case FieldKind::Object: {
            if (!v.is_string()) fail();
            field.SetObjectAt(slot, ResolveObject(v.get_ref<const std::string&>(), field, v, path));
            return;
        }
        case FieldKind::Component:
            ApplyComponent(field, slot, v, path);
            return;
        case FieldKind::Template: {
            if (!v.is_string()) fail();
            const std::string& ref = v.get_ref<const std::string&>();
            constexpr std::string_view kPrefix = "template:";
            // The prefix must be confirmed before it is cut off below. A missing prefix gives the
            // plain message, while an unusable name adds the reason the library put in `problem`.
            if (!ref.starts_with(kPrefix)) fail();
            std::string problem;
            const Template* t =
                library_.RequireTemplate(std::string_view(ref).substr(kPrefix.size()), problem);
            if (!t) Fail(path, expected, Describe(v) + ", " + problem);
            *static_cast<Template*>(slot) = *t;
            return;
        }
        case FieldKind::Asset: {
            if (!v.is_string()) fail();
            const AssetType* type = field.assetType();
            const std::string& ref = v.get_ref<const std::string&>();
            // The prefix comes from the field's own asset type, so a reference to another type of
            // asset fails here, before the library is asked.
            const std::string prefix = std::string(type->name) + ":";
            if (!ref.starts_with(prefix)) fail();
            std::string problem;
            const Asset* a =
                library_.RequireAsset(*type, std::string_view(ref).substr(prefix.size()), problem);
            if (!a) Fail(path, expected, Describe(v) + ", " + problem);
            // Asset pointer fields hold a const pointer to a class whose first base is Asset.
            *static_cast<const Asset**>(slot) = a;
            return;
        }
        case FieldKind::Curve:
            ApplyCurve(field, slot, v, path);
            return;
        case FieldKind::Gradient:
            ApplyGradient(field, slot, v, path);
            return;
        case FieldKind::Enum: {
            if (!v.is_string()) fail();
            const std::string& name = v.get_ref<const std::string&>();
            const int index = EnumIndex(field.enumNames, name);
            if (index < 0) {
                const std::vector<std::string_view> names(field.enumNames.begin(),
                                                          field.enumNames.end());
                // Names are matched exactly, including case, so a near miss is refused and the
                // closest valid name is suggested.
                Fail(path, expected, Describe(v) + ContentWords::Suggestion(name, names));
            }
            field.enumSet(slot, index);
            return;
        }
    }
}

// Accepts a bare list of keys or an object with "keys" and optional wrap modes; the bare list
// clamps at both ends. The whole curve is parsed before `slot` is assigned, so a bad key leaves
// the previous curve in place.
void FieldReader::ApplyCurve(const FieldInfo& field, void* slot, const ContentJson& v,
                             const std::string& path) const {
    const std::string expected = KindPhrase(field, true);
    const ContentJson* keys = &v;
    CurveWrap wraps[2] = {CurveWrap::Clamp, CurveWrap::Clamp};
    if (v.is_object()) {
        // "keys" is looked up before the loop because it is the one required member; the loop then
        // deals with the wrap modes and refuses unknown names.
        const auto k = v.find("keys");
        if (k == v.end()) Fail(path, expected, Describe(v) + " without \"keys\"");
        keys = &*k;
        static const std::vector<std::string_view> kAllowed{"keys", "preWrap", "postWrap"};
        const auto& wrapNames = EnumNames<CurveWrap>::names;
        for (const auto& [name, value] : v.items()) {
            if (name == "keys") continue;
            const std::string at = path + ContentWords::PathStep(name);
            if (name != "preWrap" && name != "postWrap")
                Fail(at, "one of keys, preWrap and postWrap",
                     Quoted(name) + ContentWords::Suggestion(name, kAllowed));
            // A value that is not a string gets -1, the same as an unknown name, so both end in
            // one message.
            const int index =
                value.is_string() ? EnumIndex(wrapNames, value.get_ref<const std::string&>()) : -1;
            if (index < 0) Fail(at, "\"clamp\", \"loop\" or \"pingPong\"", Describe(value));
            // The cast relies on EnumNames listing the names in the order of the enum's values,
            // counted from zero. Reordering one without the other would silently swap modes.
            wraps[name == "preWrap" ? 0 : 1] = static_cast<CurveWrap>(index);
        }
    }
    if (!keys->is_array()) Fail(path, expected, Describe(v));
    std::vector<CurveKey> parsed;
    for (std::size_t i = 0; i < keys->size(); ++i) {
        const auto key = ParseCurveKey((*keys)[i]);
        // The path follows the form the author used: a bad first key is reported at "/keys/0"
        // below the field in the object form, and at "/0" in the bare list.
        if (!key)
            Fail(path + (v.is_object() ? "/keys" : "") + ContentWords::PathStep(i),
                 "a key [time, value] or [time, value, inTangent, outTangent]",
                 Describe((*keys)[i]));
        parsed.push_back(*key);
    }
    AnimationCurve curve(std::move(parsed));
    curve.SetWrap(wraps[0], wraps[1]);
    *static_cast<AnimationCurve*>(slot) = std::move(curve);
}

// Accepts a list of colour keys or an object with separate colour and alpha keys. All members of
// the object are optional, and without "mode" the gradient blends. The keys are gathered in local
// vectors, and `slot` is assigned once everything has passed.
void FieldReader::ApplyGradient(const FieldInfo& field, void* slot, const ContentJson& v,
                                const std::string& path) const {
    const std::string expected = KindPhrase(field, true);
    std::vector<GradientColorKey> colors;
    std::vector<GradientAlphaKey> alphas;
    GradientMode mode = GradientMode::Blend;
    // Colour keys, from [time, colour]; a colour with alpha also keys the alpha at that time.
    auto readColors = [&](const ContentJson& list, const std::string& at, bool withAlpha) {
        if (!list.is_array()) Fail(at, "a list of [time, colour]", Describe(list));
        for (std::size_t i = 0; i < list.size(); ++i) {
            const ContentJson& k = list[i];
            float time = 0.0f;
            // ParseColor runs only for a list of two items, and an empty `c` ends the next test
            // early, so k[0] is not touched on a value of another shape.
            const auto c = k.is_array() && k.size() == 2 ? ParseColor(k[1]) : std::nullopt;
            if (!c || !GradientTime(k[0], time))
                Fail(at + ContentWords::PathStep(i), "[time in 0..1, colour]", Describe(k));
            colors.push_back({time, glm::vec3(*c)});
            // In the bare list [0.5, "#FF000080"] gives a red colour key and an alpha key of
            // 128/255 (about 0.502), both at 0.5. A colour without alpha adds an alpha key of 1.
            if (withAlpha) alphas.push_back({time, c->a});
        }
    };
    if (v.is_array()) {
        readColors(v, path, true);
    } else if (v.is_object()) {
        static const std::vector<std::string_view> kAllowed{"colorKeys", "alphaKeys", "mode"};
        for (const auto& [name, value] : v.items()) {
            const std::string at = path + ContentWords::PathStep(name);
            if (name == "colorKeys") {
                // In the object form a colour's own alpha is dropped, because "alphaKeys" is the
                // source of alpha there.
                readColors(value, at, false);
            } else if (name == "alphaKeys") {
                if (!value.is_array()) Fail(at, "a list of [time, alpha]", Describe(value));
                for (std::size_t i = 0; i < value.size(); ++i) {
                    const ContentJson& k = value[i];
                    float time = 0.0f;
                    const bool ok = k.is_array() && k.size() == 2 && GradientTime(k[0], time) &&
                                    k[1].is_number() && k[1].get<double>() >= 0.0 &&
                                    k[1].get<double>() <= 1.0;
                    if (!ok)
                        Fail(at + ContentWords::PathStep(i), "[time in 0..1, alpha in 0..1]",
                             Describe(k));
                    alphas.push_back({time, k[1].get<float>()});
                }
            } else if (name == "mode") {
                const auto& names = EnumNames<GradientMode>::names;
                const int index =
                    value.is_string() ? EnumIndex(names, value.get_ref<const std::string&>()) : -1;
                if (index < 0) Fail(at, "\"blend\" or \"fixed\"", Describe(value));
                mode = static_cast<GradientMode>(index);
            } else {
                Fail(at, "one of colorKeys, alphaKeys and mode",
                     Quoted(name) + ContentWords::Suggestion(name, kAllowed));
            }
        }
    } else {
        Fail(path, expected, Describe(v));
    }
    *static_cast<ColorGradient*>(slot) = ColorGradient(std::move(colors), std::move(alphas), mode);
}

void FieldReader::ApplySprite(const FieldInfo& field, void* slot, const ContentJson& v,
                              const std::string& path) const {
    const std::string expected = KindPhrase(field, true);
    // An authored null means no sprite. ApplyOne's null handling covers reference kinds, so this
    // case has to be met here.
    if (v.is_null()) {
        *static_cast<Sprite*>(slot) = Sprite{};
        return;
    }
    if (!v.is_string()) Fail(path, expected, Describe(v));
    const std::string& ref = v.get_ref<const std::string&>();
    constexpr std::string_view kEmoji = "emoji:";
    if (ref.starts_with(kEmoji)) {
        if (!IsEmojiCode(std::string_view(ref).substr(kEmoji.size())))
            Fail(path, expected, Describe(v) + ", not a hex code point sequence");
    } else {
        std::string problem;
        // Resolve is called for its checks alone. The sprite stores the reference as authored,
        // relative to the content folder, not the resolved path.
        ContentPath::Resolve(library_.Dir(), ref, problem);
        if (!problem.empty()) Fail(path, expected, Describe(v) + ", " + problem);
    }
    *static_cast<Sprite*>(slot) = Sprite{ref};
}

// Finds an object by "#id", "#id/Child" or "Root/Child" within the current scope. It throws when
// nothing matches, so callers can use the result without a null test.
GameObject* FieldReader::ResolveObject(std::string_view ref, const FieldInfo& field,
                                       const ContentJson& v, const std::string& path) const {
    const std::string expected = KindPhrase(field, true);
    const std::string found = Describe(v);
    if (!scope_) Fail(path, expected, found + ", but a data asset cannot refer to scene objects");
    const char* where = scope_->isTemplate ? "this template" : "this file";
    // Must come before ref.front(), which is undefined on an empty view. ApplyComponent can pass
    // one, for a reference such as ":TypeName".
    if (ref.empty()) Fail(path, expected, found);
    if (ref.front() == '#') {
        const std::size_t slash = ref.find('/');
        // For "#door/Handle" the slash is at 5, so the id is the 4 characters "door" and the rest
        // is "Handle". With "#door/" the rest is empty, which is refused rather than read as the
        // object itself.
        const std::string id(
            ref.substr(1, slash == std::string_view::npos ? std::string_view::npos : slash - 1));
        const auto it = scope_->ids.find(id);
        if (it == scope_->ids.end())
            Fail(path, expected, found + ", which names no object in " + std::string(where));
        if (slash == std::string_view::npos) return it->second;
        const std::string_view rest = ref.substr(slash + 1);
        GameObject* o = rest.empty() ? nullptr : it->second->Find(rest);
        if (!o) Fail(path, expected, found + ", but #" + id + " has no child at " + Quoted(rest));
        return o;
    }
    const std::size_t slash = ref.find('/');
    const std::string_view head = ref.substr(0, slash);
    // Several roots may share a name. A bare name takes the first of them, while a path moves on
    // to the next root of that name when the child is not found under this one.
    for (GameObject* root : scope_->roots) {
        if (root->Name() != head) continue;
        if (slash == std::string_view::npos) return root;
        if (GameObject* o = root->Find(ref.substr(slash + 1))) return o;
    }
    Fail(path, expected, found + ", which names no object in " + std::string(where));
}

// Picks the component in one of three ways: by the type after the colon, by the type the field
// requires, or, when neither is given, as the object's sole component.
void FieldReader::ApplyComponent(const FieldInfo& field, void* slot, const ContentJson& v,
                                 const std::string& path) const {
    const std::string expected = KindPhrase(field, true);
    const std::string found = Describe(v);
    if (!v.is_string()) Fail(path, expected, found);
    const std::string& ref = v.get_ref<const std::string&>();
    const ComponentType* required = field.componentType ? field.componentType() : nullptr;
    // "#id:TypeName" names the type; the object part never holds a colon.
    const std::size_t colon = ref.rfind(':');
    // Without a colon `colon` is npos, and substr then takes the whole reference. "#door:Lock"
    // gives "#door" here and "Lock" below.
    const std::string_view objectRef = std::string_view(ref).substr(0, colon);
    GameObject* object = ResolveObject(objectRef, field, v, path);
    if (colon != std::string::npos) {
        const std::string_view typeName = std::string_view(ref).substr(colon + 1);
        const ComponentType* named = TypeRegistry::FindComponent(typeName);
        if (!named)
            Fail(path, expected,
                 found + ", but " + std::string(typeName) + " is not a component type");
        // A type derived from the required one is accepted. This test comes before the lookup on
        // the object, so a wrong type is reported as such even if the object has no component of
        // it.
        if (required && !named->IsA(*required))
            Fail(path, expected, found + ", " + TypePhrase(named->name));
        Component* c = object->Get(*named);
        if (!c) Fail(path, expected, found + ", an object with no " + Bare(named->name));
        field.SetComponentAt(slot, c);
        return;
    }
    if (required) {
        Component* c = object->Get(*required);
        if (!c) Fail(path, expected, found + ", an object with no " + Bare(required->name));
        field.SetComponentAt(slot, c);
        return;
    }
    const auto& comps = object->Components();
    // With no type to go by, the choice is clear only when there is exactly one component; with
    // several, the message asks the author to name one instead of taking the first.
    if (comps.size() != 1)
        Fail(path, expected,
             found + (comps.empty()
                          ? ", an object with no components"
                          : ", an object with several components (name one: \"#id:TypeName\")"));
    field.SetComponentAt(slot, comps.front().get());
}

}  // namespace cs
