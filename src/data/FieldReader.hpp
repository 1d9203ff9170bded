#pragma once
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/ContentError.hpp"

namespace cs {

class ContentLibrary;
class GameObject;
struct FieldInfo;

/// The objects references in one file may name: its ids and its root objects. A template's
/// references stay inside the template; a data asset has no objects at all.
struct ObjectScope {
    std::unordered_map<std::string, GameObject*> ids;
    std::vector<GameObject*> roots;
    bool isTemplate = false;
};

/// Sets fields from their authored JSON through the field table, resolving references.
class FieldReader {
public:
    /// `scope` null: the file may not refer to objects (a data asset).
    FieldReader(ContentLibrary& library, std::string file, const ObjectScope* scope)
        : library_(library), file_(std::move(file)), scope_(scope) {}

    /// Sets `field` of `owner` (the Component* or Asset* base, as void*); throws ContentError.
    void Apply(const FieldInfo& field, void* owner, const ContentJson& value,
               const std::string& path) const;

    const std::string& File() const { return file_; }
    [[noreturn]] void Fail(const std::string& path, std::string_view expected,
                           std::string_view found) const;

private:
    void ApplyOne(const FieldInfo& field, void* slot, const ContentJson& value,
                  const std::string& path) const;
    GameObject* ResolveObject(std::string_view ref, const FieldInfo& field,
                              const ContentJson& value, const std::string& path) const;
    void ApplyComponent(const FieldInfo& field, void* slot, const ContentJson& value,
                        const std::string& path) const;
    void ApplySprite(const FieldInfo& field, void* slot, const ContentJson& value,
                     const std::string& path) const;
    void ApplyCurve(const FieldInfo& field, void* slot, const ContentJson& value,
                    const std::string& path) const;
    void ApplyGradient(const FieldInfo& field, void* slot, const ContentJson& value,
                       const std::string& path) const;

    ContentLibrary& library_;
    std::string file_;
    const ObjectScope* scope_;
};

}  // namespace cs
