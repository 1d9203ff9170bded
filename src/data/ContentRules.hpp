#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "data/ContentError.hpp"

namespace cs {

class Asset;
class Component;
struct AssetType;
struct ComponentType;
struct FieldInfo;

/// What a content rule is handed besides the thing it checks: where it was authored and a way
/// to stop the load with a message in the loaders' format. Rules run once every field of the
/// file is set, so a rule may look at references and at the object tree.
class RuleCheck {
public:
    RuleCheck(const std::filesystem::path& contentDir, std::string_view file, std::string path,
              const ContentJson& authored, const std::vector<const FieldInfo*>& fields,
              const void* owner, bool inTemplate)
        : contentDir_(contentDir),
          file_(file),
          path_(std::move(path)),
          authored_(authored),
          fields_(fields),
          owner_(owner),
          inTemplate_(inTemplate) {}

    /// Stops the load: "<file>: <path>/<field>: expected <expected>, found <found>". `field` is
    /// a JSON pointer below the component or asset ("prices/2"), or "" for the whole of it.
    [[noreturn]] void Fail(std::string_view field, std::string_view expected,
                           std::string_view found) const;
    /// Fails unless `ok`, naming what `field` holds: its authored text, or its default.
    void Require(bool ok, std::string_view field, std::string_view expected) const;
    /// What `field` holds, as Require shows it.
    std::string Found(std::string_view field) const;
    /// The authored value at `field` (a field, or a pointer below one such as "prices/2"), or
    /// null when not written.
    const ContentJson* Authored(std::string_view field) const;
    /// Stops the load with a message about another file this one names (its own format).
    [[noreturn]] void FailWith(const std::string& message) const { throw ContentError(message); }
    /// The content folder, for rules that read a file a field names.
    const std::filesystem::path& ContentDir() const { return contentDir_; }
    /// Checking a template: references out of it are not made yet, and its root has no parent.
    bool InTemplate() const { return inTemplate_; }

private:
    const std::filesystem::path& contentDir_;
    std::string_view file_;
    std::string path_;
    const ContentJson& authored_;
    const std::vector<const FieldInfo*>& fields_;
    const void* owner_;  // the Component or Asset base
    bool inTemplate_;
};

/// Rules beyond field types, one list per component or asset type. A component is checked by
/// the rules of its type and of each of its bases. The loaders run them, so the game and the
/// content checker refuse the same content.
namespace ContentRules {

using ComponentRule = std::function<void(const Component&, const RuleCheck&)>;
using AssetRule = std::function<void(const Asset&, const RuleCheck&)>;

void Add(const ComponentType& type, ComponentRule rule);
void Add(const AssetType& type, AssetRule rule);

/// Adds `rule` for T (a component or asset type), the way its type is registered.
template <class T>
void Add(void (*rule)(const T&, const RuleCheck&)) {
    if constexpr (std::is_base_of_v<Component, T>) {
        Add(T::StaticType(), ComponentRule([rule](const Component& c, const RuleCheck& check) {
                rule(static_cast<const T&>(c), check);
            }));
    } else {
        Add(T::StaticType(), AssetRule([rule](const Asset& a, const RuleCheck& check) {
                rule(static_cast<const T&>(a), check);
            }));
    }
}

void Check(const Component& component, const RuleCheck& check);
void Check(const Asset& asset, const RuleCheck& check);

}  // namespace ContentRules

/// Adds the rules of platform/'s types (once; RegisterDataTypes calls it, as platform/ cannot
/// see data/).
void AddRuntimeContentRules();

/// Adds a rule from a static initialiser, beside the type's own registration.
struct RuleRegistration {
    template <class T>
    explicit RuleRegistration(void (*rule)(const T&, const RuleCheck&)) {
        ContentRules::Add<T>(rule);
    }
};

}  // namespace cs
