/*
 * Runs a Dear ImGui window over the game's picture: the constructor starts ImGui with its SDL2 and
 * OpenGL3 backends, Handle feeds it events and tells the caller which ones it wants, and Draw
 * builds and submits one frame of it. ok_ is true only when both backends started; without it
 * Handle and Draw do nothing. Game components are found by type name and printed through their
 * field tables, so none of their headers are needed here.
 */
#include "render/DebugOverlay.hpp"

#include <string>
#include <vector>

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include "platform/scene/ComponentType.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"
#include "render/FieldText.hpp"

namespace cs {
namespace {

bool Live(const GameObject& o) {
    return o.IsLive() && !o.IsTemplate() && !o.IsDestroyed();
}

// Component types by name: the overlay shows game components without knowing their classes.
const ComponentType* TypeNamed(const char* name) {
    return TypeRegistry::FindComponent(name);
}

void ComponentFields(const Component& c) {
    for (const FieldInfo* f : c.Type().AllFields()) {
        const std::string value = FieldText(c, *f);
        // The precision bounds the print to the name's own length, so the name need not end in a
        // zero byte.
        ImGui::Text("%.*s: %s", static_cast<int>(f->name.size()), f->name.data(), value.c_str());
    }
}

void ObjectsWith(const std::vector<GameObject*>& all, const char* typeName, const char* tag,
                 const char* title) {
    const ComponentType* type = TypeNamed(typeName);
    std::vector<const GameObject*> found;
    // A null tag matches any object, and a type name that is not found drops the type test. So
    // "Patients" would fall back to the tag alone and list no fields, while "Couches", having no
    // tag, would list nothing.
    for (const GameObject* o : all)
        if (Live(*o) && o->ActiveInHierarchy() && (!tag || o->CompareTag(tag)) &&
            (!type || o->Get(*type)) && (type || tag))
            found.push_back(o);
    // ImGui takes the header's identity from the part after "###" alone, so it stays open when the
    // count changes, as from "Couches (2)" to "Couches (3)".
    if (!ImGui::CollapsingHeader(
            (std::string(title) + " (" + std::to_string(found.size()) + ")###" + title).c_str()))
        return;
    for (const GameObject* o : found) {
        const std::string path = o->Path();
        // The object's address is the node's identity, so two objects with the same path open
        // separately. A closed node pushes nothing and must skip TreePop.
        if (!ImGui::TreeNode(o, "%s", path.c_str())) continue;
        // pos.y holds the world's z here.
        const ImVec2 pos = ImVec2(o->Position().x, o->Position().z);
        ImGui::Text("position x %.2f z %.2f", static_cast<double>(pos.x),
                    static_cast<double>(pos.y));
        if (type)
            if (const Component* c = o->Get(*type)) ComponentFields(*c);
        ImGui::TreePop();
    }
}

}  // namespace

DebugOverlay::DebugOverlay(SDL_Window* window, void* glContext, bool gles) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // no imgui.ini next to the player's files
    ImGui::StyleColorsDark();
    ImGui::GetStyle().WindowRounding = 6.0f;
    // The OpenGL backend is tried only once the SDL one has started. The version line heads
    // ImGui's shaders, so it has to suit the kind of context.
    ok_ = ImGui_ImplSDL2_InitForOpenGL(window, glContext) &&
          ImGui_ImplOpenGL3_Init(gles ? "#version 300 es" : "#version 330 core");
}

DebugOverlay::~DebugOverlay() {
    if (ok_) {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
    }
    // Goes last because the backends keep their state in the context, and runs even when ok_ is
    // false, since the constructor creates the context either way.
    ImGui::DestroyContext();
}

bool DebugOverlay::Handle(const SDL_Event& event) {
    if (!ok_) return false;
    // Events reach ImGui while the overlay is hidden too, so a key or button released meanwhile
    // does not stay held for it.
    ImGui_ImplSDL2_ProcessEvent(&event);
    // The capture flags below are refreshed by NewFrame, which Draw skips while hidden, so old
    // values must not swallow the game's input.
    if (!visible_) return false;
    const ImGuiIO& io = ImGui::GetIO();
    const bool pointer = event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP ||
                         event.type == SDL_MOUSEMOTION || event.type == SDL_MOUSEWHEEL;
    const bool keys =
        event.type == SDL_KEYDOWN || event.type == SDL_KEYUP || event.type == SDL_TEXTINPUT;
    return (pointer && io.WantCaptureMouse) || (keys && io.WantCaptureKeyboard);
}

void DebugOverlay::Draw(const World& world, const FrameStats& stats) {
    if (!ok_ || !visible_) return;
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(8, 8), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(360, 460), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowBgAlpha(0.85f);
    if (ImGui::Begin("Couchside debug (F1)")) {
        // 16.67 ms reads as 60 fps; a frame time of 0, before there is a figure, reads as 0 and
        // avoids the division.
        ImGui::Text("frame %.2f ms (%.0f fps)", static_cast<double>(stats.frameMs),
                    stats.frameMs > 0.0f ? 1000.0 / stats.frameMs : 0.0);
        ImGui::Text("update %.2f ms  render %.2f ms", static_cast<double>(stats.updateMs),
                    static_cast<double>(stats.renderMs));
        ImGui::Text("drawn %d primitives, %d ui, %d particles", stats.drawnItems, stats.uiElements,
                    stats.particles);
        const std::vector<GameObject*> all = world.AllObjects();
        int patients = 0, agents = 0;
        const ComponentType* agentType = TypeNamed("NavAgent");
        // Patients are counted per object but agents per enabled component, types derived from
        // NavAgent included.
        for (const GameObject* o : all) {
            if (!Live(*o) || !o->ActiveInHierarchy()) continue;
            if (o->CompareTag("Patient")) ++patients;
            if (agentType)
                for (const auto& c : o->Components())
                    if (c->Enabled() && c->Type().IsA(*agentType)) ++agents;
        }
        ImGui::Text("objects %zu  patients %d  agents %d", world.ObjectCount(), patients, agents);
        ImGui::Text("time %.1f s  frame %llu", world.GetTime().time,
                    static_cast<unsigned long long>(world.GetTime().frame));
        ImGui::Separator();
        ObjectsWith(all, "CouchDisplay", nullptr, "Couches");
        ObjectsWith(all, "PatientDisplay", "Patient", "Patients");
    }
    // End must follow Begin even when Begin returns false for a collapsed window, so it stands
    // outside the block.
    ImGui::End();
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace cs
