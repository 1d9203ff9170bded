#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/scene/Asset.hpp"
#include "platform/scene/Template.hpp"

namespace cs {

class GameObject;
class World;
struct AssetType;

/// The outcome of a load: what was made, or the one message saying why the load stopped.
struct LoadResult {
    std::vector<GameObject*> roots;  // scene roots, or the template's root
    const Asset* asset = nullptr;
    std::string error;
    explicit operator bool() const { return error.empty(); }
};

/// Loads authored content from one content folder into one world and keeps what it loaded:
/// each template tree (in the world, marked as a template) and each data asset, once. Assets
/// are owned here, so the library must outlive the world's components; keep it next to the
/// world and destroy it after. After a failed load the world holds a partial tree: discard it.
///
///   ContentLibrary content(world, "content");
///   if (LoadResult r = content.LoadScene("clinic/clinic.scene.json"); !r) Log(r.error);
///   world.Start();
class ContentLibrary {
public:
    ContentLibrary(World& world, std::filesystem::path contentDir);
    ~ContentLibrary();
    ContentLibrary(const ContentLibrary&) = delete;
    ContentLibrary& operator=(const ContentLibrary&) = delete;

    /// A scene file ({"objects": [...]}), relative to the content folder or a path of its own;
    /// its objects are created dormant, for World::Start.
    LoadResult LoadScene(const std::filesystem::path& file);
    /// Serves the world's run-time scene loads (World::LoadScene) from this folder; the scene
    /// named must lie inside it.
    void ServeSceneLoads();
    /// content/templates/<name>.json, loaded once.
    LoadResult LoadTemplate(std::string_view name);
    /// content/<type's folder>/<name>.json, loaded once; the asset's name is `name`.
    LoadResult LoadAsset(const AssetType& type, std::string_view name);

    /// Already-loaded assets of a type, in load order.
    std::vector<const Asset*> Assets(const AssetType& type) const;
    World& GetWorld() const { return world_; }
    const std::filesystem::path& Dir() const { return dir_; }
    std::string DisplayPath(const std::filesystem::path& file) const;

private:
    friend class FieldReader;

    // Loaders' side: throw ContentError for faults inside the named file, or return null with
    // `problem` saying what is wrong with the reference itself (missing file, cycle).
    const Template* RequireTemplate(std::string_view name, std::string& problem);
    const Asset* RequireAsset(const AssetType& type, std::string_view name, std::string& problem);
    bool EnterLoad(const std::string& ref, std::string& problem);
    void LeaveLoad();
    LoadResult Guarded(auto&& load);

    World& world_;
    std::filesystem::path dir_;
    std::map<std::string, Template, std::less<>> templates_;
    std::vector<std::pair<std::string, std::unique_ptr<Asset>>> assets_;  // key "sickness:Anxiety"
    std::vector<std::string> loading_;  // references being loaded, outermost first
};

}  // namespace cs
