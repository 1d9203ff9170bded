#pragma once
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/scene/GameObject.hpp"
#include "platform/scene/Renderables.hpp"
#include "render/GlWindow.hpp"
#include "render/Renderer.hpp"
#include "support/SceneBuilder.hpp"

namespace cs::test {

/// The ids of an object and everything under it, as the id buffer shows them.
inline std::set<std::uint32_t> IdTree(const GameObject& root) {
    std::set<std::uint32_t> ids;
    std::vector<const GameObject*> stack{&root};
    while (!stack.empty()) {
        const GameObject* o = stack.back();
        stack.pop_back();
        ids.insert(o->Id().index);
        for (const GameObject* c : o->Children()) stack.push_back(c);
    }
    return ids;
}

/// A scene plus a hidden GL window (offscreen EGL when there is no display) and a renderer.
/// Skips the test, saying why, only when no GL context can be made at all.
class GlFixture : public ::testing::Test {
protected:
    static constexpr glm::ivec2 kSize{270, 480};

    void SetUp() override {
        std::string error;
        window_ = GlWindow::Create({.width = kSize.x,
                                    .height = kSize.y,
                                    .hidden = true,
                                    .resizable = false,
                                    .vsync = false},
                                   &error);
        if (!window_) GTEST_SKIP() << "no GL context: " << error;
        renderer_ = Renderer::Create(*window_, &error);
        ASSERT_TRUE(renderer_) << error;
    }
    void TearDown() override {
        renderer_.reset();
        window_.reset();
    }

    /// The camera of the clinic's plan: 8 m south of and 11 m above `target`, looking at it.
    GameObject& PlanCamera(glm::vec3 target = glm::vec3(0.0f)) {
        GameObject& cam = s.Object("Camera")
                              .Tag("MainCamera")
                              .At(target + glm::vec3(0, 11, -8))
                              .Euler({54, 0, 0});
        s.Add<Camera>(cam);
        return cam;
    }
    GameObject& Box(const std::string& name, glm::vec3 at, glm::vec3 size, glm::vec4 color,
                    const std::string& shape = "box") {
        GameObject& o = s.Object(name).At(at);
        s.Add<MeshRenderer>(o, [&](MeshRenderer& m) {
            m.shape = shape;
            m.size = size;
            m.color = color;
        });
        return o;
    }
    GameObject& Floor(glm::vec4 color = {0.93f, 0.89f, 0.82f, 1.0f}) {
        return Box("Floor", {0, -0.05f, 0}, {30, 0.1f, 30}, color);
    }
    GameObject& Sun(glm::vec3 euler = {50, 30, 0}) {
        GameObject& o = s.Object("Sun").Euler(euler);
        s.Add<Light>(o);
        return o;
    }

    /// The colour at a pixel of the last frame (origin bottom-left).
    glm::ivec4 Pixel(int x, int y) {
        if (pixels_.empty()) pixels_ = renderer_->ReadPixels();
        const std::size_t i = (static_cast<std::size_t>(y) * kSize.x + x) * 4;
        return {pixels_[i], pixels_[i + 1], pixels_[i + 2], pixels_[i + 3]};
    }
    void Render(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            s.Frames(1);
            renderer_->Render(s.world(), kSize, SceneBuilder::kFrame);
        }
        pixels_.clear();
    }

    SceneBuilder s;
    std::unique_ptr<GlWindow> window_;
    std::unique_ptr<Renderer> renderer_;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace cs::test
