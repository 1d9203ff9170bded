#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "data/ContentLibrary.hpp"
#include "platform/scene/World.hpp"

namespace cs::test {

/// A throw-away content folder (".../<unique>/content") with a world and a library on it.
class ContentFixture {
public:
    ContentFixture();
    ~ContentFixture();
    /// Writes `text` to content/<relative>, creating folders.
    void Write(std::string_view relative, std::string_view text) const;
    /// Writes `text` as content/scene.scene.json and loads it; the error, or "" on success.
    std::string LoadSceneText(std::string_view text);

    const std::filesystem::path& Dir() const { return dir_; }
    World& world() { return *world_; }
    ContentLibrary& library() { return *library_; }
    GameObject& Find(std::string_view path) const;

private:
    std::filesystem::path root_;
    std::filesystem::path dir_;
    std::unique_ptr<World> world_;
    std::unique_ptr<ContentLibrary> library_;
};

}  // namespace cs::test
