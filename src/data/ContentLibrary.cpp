/*
 * Turns JSON files into scene objects, templates and data assets, and caches the last two by name.
 * The public loads run inside Guarded, which turns a thrown ContentError into the result's
 * message. RequireTemplate and RequireAsset do the real work: look in the cache, resolve the name
 * to a file, note the reference in loading_, build, then store. Building can ask for further
 * references, and loading_ is what catches one that leads back to itself.
 */
#include "data/ContentLibrary.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "data/ContentError.hpp"
#include "data/ContentPath.hpp"
#include "data/ContentRules.hpp"
#include "data/ContentWords.hpp"
#include "data/FieldReader.hpp"
#include "data/SceneLoader.hpp"
#include "platform/scene/ComponentType.hpp"
#include "platform/scene/World.hpp"
#include "platform/services/StrictJson.hpp"

namespace cs {
namespace fs = std::filesystem;

namespace {

ContentJson ReadJson(const fs::path& file, const std::string& shown) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ContentError(shown + ": expected a readable file, found none");
    std::stringstream text;
    text << in.rdbuf();
    // An empty file passes this test: it sets the fail bit on `text`, not on `in`, and goes to the
    // parser as an empty string.
    if (in.bad()) throw ContentError(shown + ": expected a readable file, found a read error");
    JsonTextError error;
    ContentJson doc = StrictJson::Parse(text.str(), error);
    if (error) throw ContentError(shown, error.path, error.expected, error.found);
    return doc;
}

// The type's name in front lets assets of two types share a name without sharing a cache entry.
std::string AssetKey(const AssetType& type, std::string_view name) {
    return std::string(type.name) + ":" + std::string(name);
}

// Asset names are file stems, so they cannot hold folders.
std::string NameProblem(std::string_view name, bool allowFolders) {
    if (name.empty()) return "an empty name";
    // A template may be called "ui/Coin" and sit in a subfolder; the same name is refused for an
    // asset.
    if (!allowFolders && name.find('/') != std::string_view::npos) return "a name with a \"/\"";
    return ContentPath::Problem(name);
}

}  // namespace

ContentLibrary::ContentLibrary(World& world, fs::path contentDir)
    : world_(world), dir_(std::move(contentDir)) {}

ContentLibrary::~ContentLibrary() = default;

std::string ContentLibrary::DisplayPath(const fs::path& file) const {
    return ContentPath::Display(dir_, file);
}

// Only ContentError becomes a message; other exceptions pass through. Do not start one guarded
// load inside another: the inner one would empty the chain the outer is still using.
LoadResult ContentLibrary::Guarded(auto&& load) {
    LoadResult result;
    try {
        load(result);
    } catch (const ContentError& e) {
        // Drops whatever the load had filled in, so a failed result carries the error and nothing
        // else.
        result = LoadResult{};
        result.error = e.what();
    }
    // A throw skips LeaveLoad and leaves references behind; without this, the next try at the same
    // file would be reported as a cycle.
    loading_.clear();
    return result;
}

// Scenes are not cached, so each call reads the file and builds new objects. A relative path not
// found under the content folder is used as given, from the working directory.
LoadResult ContentLibrary::LoadScene(const fs::path& file) {
    return Guarded([&](LoadResult& r) {
        // Relative names are read from the content folder first; a scene may also live elsewhere.
        const fs::path path = !file.is_absolute() && fs::exists(dir_ / file) ? dir_ / file : file;
        const std::string shown = DisplayPath(path);
        const ContentJson doc = ReadJson(path, shown);
        r.roots = SceneLoader(*this, shown).LoadScene(doc);
    });
}

void ContentLibrary::ServeSceneLoads() {
    // The callback holds `this`, so the library must still exist whenever the world loads a scene
    // through it. It returns an empty string on success.
    world_.SetSceneLoader([this](const std::string& scene) -> std::string {
        std::string problem;
        const fs::path file = ContentPath::Resolve(dir_, scene, problem);
        if (file.empty()) {
            // Resolve's missing-file wording continues a sentence that names the path.
            if (problem.starts_with("and ")) problem = "\"" + scene + "\" " + problem;
            return "expected a scene file inside content/, found " + problem;
        }
        return LoadScene(file).error;
    });
}

LoadResult ContentLibrary::LoadTemplate(std::string_view name) {
    return Guarded([&](LoadResult& r) {
        std::string problem;
        const Template* t = RequireTemplate(name, problem);
        const std::string ref = "template:" + std::string(name);
        // Null means the reference itself is at fault, as faults inside the file have already
        // thrown. An empty name gives: template:: expected a template, found "template:", an empty
        // name.
        if (!t)
            throw ContentError(ref + ": expected a template, found " + ContentJson(ref).dump() +
                               ", " + problem);
        // The root is the cached one, so loading the same name twice returns the same object and
        // not a copy.
        r.roots = {t->root};
    });
}

LoadResult ContentLibrary::LoadAsset(const AssetType& type, std::string_view name) {
    return Guarded([&](LoadResult& r) {
        std::string problem;
        r.asset = RequireAsset(type, name, problem);
        const std::string ref = AssetKey(type, name);
        if (!r.asset)
            throw ContentError(ref + ": expected an asset, found " + ContentJson(ref).dump() +
                               ", " + problem);
    });
}

std::vector<const Asset*> ContentLibrary::Assets(const AssetType& type) const {
    std::vector<const Asset*> out;
    for (const auto& [key, asset] : assets_)
        if (&asset->Type() == &type) out.push_back(asset.get());
    return out;
}

// Adds `ref` to the chain, or refuses it when it is already being loaded. With x, a and b in
// progress (each as "template:..."), asking for a again gives "template:a -> template:b ->
// template:a"; x is left out, as it is not part of the loop.
bool ContentLibrary::EnterLoad(const std::string& ref, std::string& problem) {
    const auto it = std::find(loading_.begin(), loading_.end(), ref);
    if (it == loading_.end()) {
        loading_.push_back(ref);
        return true;
    }
    std::string chain;
    for (auto c = it; c != loading_.end(); ++c) chain += *c + " -> ";
    problem = "which leads back to itself: " + chain + ref;
    return false;
}

void ContentLibrary::LeaveLoad() {
    // Removes the innermost reference, so each successful EnterLoad needs one LeaveLoad, in
    // reverse order. After a throw Guarded clears the chain instead.
    loading_.pop_back();
}

const Template* ContentLibrary::RequireTemplate(std::string_view name, std::string& problem) {
    if (const auto it = templates_.find(name); it != templates_.end()) return &it->second;
    problem = NameProblem(name, true);
    if (!problem.empty()) return nullptr;
    const std::string ref = "template:" + std::string(name);
    const fs::path file =
        ContentPath::Resolve(dir_, "templates/" + std::string(name) + ".json", problem);
    // The file test comes first, so a missing file never enters the chain and needs no LeaveLoad.
    if (file.empty() || !EnterLoad(ref, problem)) return nullptr;
    const std::string shown = DisplayPath(file);
    // The tree may refer to other templates, which then load in full before this call returns.
    GameObject& root = SceneLoader(*this, shown).LoadTemplate(ReadJson(file, shown));
    LeaveLoad();
    // Stored only once built, so a failed template is not served later. Map entries stay put as
    // others are added, which keeps the returned pointer valid.
    return &templates_.emplace(std::string(name), Template{&root, ref}).first->second;
}

const Asset* ContentLibrary::RequireAsset(const AssetType& type, std::string_view name,
                                          std::string& problem) {
    const std::string key = AssetKey(type, name);
    for (const auto& [k, asset] : assets_)
        if (k == key) return asset.get();
    problem = NameProblem(name, false);
    if (!problem.empty()) return nullptr;
    const fs::path file = ContentPath::Resolve(
        dir_, std::string(type.folder) + "/" + std::string(name) + ".json", problem);
    if (file.empty() || !EnterLoad(key, problem)) return nullptr;
    const std::string shown = DisplayPath(file);
    // From here on faults throw instead of returning null, because the reference was good and the
    // file is not.
    const ContentJson doc = ReadJson(file, shown);
    if (!doc.is_object())
        throw ContentError(shown, "", "an object of fields", ContentWords::Describe(doc));
    std::unique_ptr<Asset> asset = type.create();
    asset->SetName(std::string(name));
    const FieldReader reader(*this, shown, nullptr);
    // Fields are taken in the order written, so the first fault in the file is the one reported. A
    // field left out keeps the value type.create() gave it.
    for (const auto& [fieldName, value] : doc.items()) {
        const FieldInfo* f = type.FindField(fieldName);
        if (!f) {
            std::vector<std::string_view> names;
            for (const FieldInfo& field : type.fields) names.push_back(field.name);
            // Fail has to throw: `f` is null here and is dereferenced right after this block.
            reader.Fail(ContentWords::PathStep(fieldName),
                        "a field of " + ContentWords::TypePhrase(type.name),
                        "an unknown field " + ContentJson(fieldName).dump() +
                            ContentWords::Suggestion(fieldName, names));
        }
        reader.Apply(*f, static_cast<void*>(asset.get()), value, ContentWords::PathStep(fieldName));
    }
    std::vector<const FieldInfo*> fields;
    for (const FieldInfo& f : type.fields) fields.push_back(&f);
    // Rules run after all fields are applied, so they see the finished values, and before the
    // asset is stored, so one that breaks a rule is not cached.
    ContentRules::Check(*asset, RuleCheck(dir_, shown, "", doc, fields,
                                          static_cast<const void*>(asset.get()), false));
    LeaveLoad();
    // An asset this one refers to was stored while its fields were read, so it comes earlier in
    // the list. The vector may move its entries as it grows, but the assets are held by pointer
    // and keep their addresses.
    assets_.emplace_back(key, std::move(asset));
    return assets_.back().second.get();
}

}  // namespace cs
