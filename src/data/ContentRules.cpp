/*
 * Keeps the checks that go beyond field types and runs them against loaded components and assets.
 * Rules are filed under the address of their type's descriptor, and Check looks them up by the
 * type of the object it is given. A rule reports through RuleCheck, which pairs the authored JSON
 * with the live object so that a message can quote either the written value or the default. A
 * failed rule throws ContentError, so the rules after it do not run.
 */
#include "data/ContentRules.hpp"

#include <unordered_map>
#include <vector>

#include "data/ContentWords.hpp"
#include "platform/scene/Asset.hpp"
#include "platform/scene/Component.hpp"

namespace cs {
namespace {

struct Rules {
    std::unordered_map<const ComponentType*, std::vector<ContentRules::ComponentRule>> components;
    std::unordered_map<const AssetType*, std::vector<ContentRules::AssetRule>> assets;
};

Rules& AllRules() {
    // Built on first use, so a RuleRegistration in a static initialiser can add rules whatever the
    // order in which files are initialised.
    static Rules rules;
    return rules;
}

// Reads the field from the live object. Kinds without a short text form give "", which Found takes
// as a sign to leave the default out.
std::string ScalarText(const FieldInfo& f, const void* owner) {
    const void* slot = f.address(const_cast<void*>(owner));
    if (f.isList) return "an empty list";  // unauthored lists start empty
    switch (f.kind) {
        case FieldKind::Bool:
            return *static_cast<const bool*>(slot) ? "true" : "false";
        case FieldKind::Int:
            return std::to_string(*static_cast<const int*>(slot));
        case FieldKind::Float:
            return ContentWords::Describe(ContentJson(*static_cast<const float*>(slot)));
        case FieldKind::String:
            return ContentJson(*static_cast<const std::string*>(slot)).dump();
        default:
            return "";
    }
}

}  // namespace

void RuleCheck::Fail(std::string_view field, std::string_view expected,
                     std::string_view found) const {
    std::string path = path_;
    if (!field.empty()) (path += "/") += field;
    throw ContentError(file_, path, expected, found);
}

const ContentJson* RuleCheck::Authored(std::string_view field) const {
    // "prices/2": a field, then steps into its lists.
    const ContentJson* at = &authored_;
    while (at) {
        // Each round takes one step off the front: "prices/2" looks up "prices" in the object,
        // then item 2 of that list. A list step must be all digits and at most nine of them, which
        // keeps std::stoul from throwing; anything else yields null, as does an index past the
        // end.
        const std::size_t slash = field.find('/');
        const std::string step(field.substr(0, slash));
        if (at->is_object()) {
            const auto it = at->find(step);
            at = it == at->end() ? nullptr : &*it;
        } else if (at->is_array() && !step.empty() &&
                   step.find_first_not_of("0123456789") == std::string::npos && step.size() < 10 &&
                   std::stoul(step) < at->size()) {
            at = &(*at)[std::stoul(step)];
        } else {
            at = nullptr;
        }
        if (slash == std::string_view::npos) break;
        field.remove_prefix(slash + 1);
    }
    return at;
}

std::string RuleCheck::Found(std::string_view field) const {
    if (const ContentJson* value = Authored(field)) return ContentWords::Describe(*value);
    // Matches whole field names, so a pointer below a field, such as an unwritten "prices/2", gets
    // plain "none" without a default.
    for (const FieldInfo* f : fields_)
        if (f->name == field) {
            const std::string text = ScalarText(*f, owner_);
            if (!text.empty()) return "none, so the default " + text;
        }
    return "none";
}

void RuleCheck::Require(bool ok, std::string_view field, std::string_view expected) const {
    if (!ok) Fail(field, expected, Found(field));
}

namespace ContentRules {

void Add(const ComponentType& type, ComponentRule rule) {
    AllRules().components[&type].push_back(std::move(rule));
}

void Add(const AssetType& type, AssetRule rule) {
    AllRules().assets[&type].push_back(std::move(rule));
}

void Check(const Component& component, const RuleCheck& check) {
    // Base rules first: a derived type's rules may rely on what its base's rules ensured.
    std::vector<const ComponentType*> chain;
    for (const ComponentType* t = &component.Type(); t; t = t->base) chain.push_back(t);
    const auto& rules = AllRules().components;
    for (auto t = chain.rbegin(); t != chain.rend(); ++t)
        if (const auto it = rules.find(*t); it != rules.end())
            for (const ComponentRule& rule : it->second) rule(component, check);
}

// Looks up the asset's exact type and does not walk its bases, unlike the component overload.
void Check(const Asset& asset, const RuleCheck& check) {
    const auto& rules = AllRules().assets;
    if (const auto it = rules.find(&asset.Type()); it != rules.end())
        for (const AssetRule& rule : it->second) rule(asset, check);
}

}  // namespace ContentRules
}  // namespace cs
