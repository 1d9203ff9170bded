#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "data/ContentError.hpp"
#include "data/FieldReader.hpp"

namespace cs {

class Component;
class ContentLibrary;
class GameObject;
struct FieldInfo;

/// Builds the objects of one scene or template file in the library's world. Objects and
/// components come first, so references may point forwards; then every field is set; then
/// button targets are checked against their operation tables. Throws ContentError.
class SceneLoader {
public:
    SceneLoader(ContentLibrary& library, std::string file)
        : library_(library), file_(std::move(file)) {}

    /// A scene file, {"objects": [...]}: its roots, created dormant.
    std::vector<GameObject*> LoadScene(const ContentJson& doc);
    /// A template file, one object tree: its root, marked as a template.
    GameObject& LoadTemplate(const ContentJson& doc);

private:
    struct PendingField {
        void* owner = nullptr;
        const FieldInfo* field = nullptr;
        const ContentJson* value = nullptr;
        std::string path;
        bool namesFile = false;  // a content file path, checked to stay inside content/
    };
    struct PendingComponent {
        Component* component = nullptr;
        const ContentJson* json = nullptr;
        std::string path;
    };

    GameObject& Build(const ContentJson& object, const std::string& path, GameObject* parent);
    void ReadTransform(GameObject& o, const ContentJson& transform, const std::string& path) const;
    void AddComponent(GameObject& o, const ContentJson& component, const std::string& path);
    void Finish();
    void CheckButton(const PendingComponent& pending, const FieldReader& reader) const;
    [[noreturn]] void Fail(const std::string& path, std::string_view expected,
                           std::string_view found) const;

    ContentLibrary& library_;
    std::string file_;
    ObjectScope scope_;
    std::unordered_map<std::string, std::string> idPaths_;
    std::vector<PendingField> fields_;
    std::vector<PendingComponent> components_;
};

}  // namespace cs
