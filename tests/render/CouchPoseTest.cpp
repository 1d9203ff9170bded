// A patient lying down on an authored couch, posed frame by frame as the renderer poses it:
// it sits on the couch's front edge and lies back along the seat. At no moment of the two moves
// does a limb pass through the couch's back or the cushion, nor does the body bob up between
// sitting and lying.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "clinic/CouchDisplay.hpp"
#include "clinic/SaveKeys.hpp"
#include "data/ContentLibrary.hpp"
#include "patients/PatientDisplay.hpp"
#include "platform/anim/Animator.hpp"
#include "platform/anim/AnimatorController.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/Renderables.hpp"
#include "platform/scene/World.hpp"
#include "render/CharacterRig.hpp"
#include "support/SceneBuilder.hpp"

namespace cs::test {
namespace {

/// A box in a couch's own frame (metres), from its authored mesh.
struct LocalBox {
    glm::vec3 min, max;
    bool Holds(glm::vec3 p, float inset) const {
        return p.x > min.x + inset && p.x < max.x - inset && p.y > min.y + inset &&
               p.y < max.y - inset && p.z > min.z + inset && p.z < max.z - inset;
    }
};
LocalBox MeshBox(const GameObject& couch, const char* child) {
    const GameObject* o = couch.Find(child);
    const MeshRenderer* m = o ? o->Get<MeshRenderer>() : nullptr;
    if (!m) return {glm::vec3(0.0f), glm::vec3(0.0f)};
    const glm::vec3 c = o->LocalPosition() + m->center;
    return {c - m->size * 0.5f, c + m->size * 0.5f};
}

/// Points filling a rig part: a grid through its volume (an ellipsoid for a ball, a cylinder
/// with round ends for a limb), in world space.
void Fill(const RigPart& part, std::vector<glm::vec3>& out) {
    constexpr int n = 4;
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j)
            for (int k = 0; k <= n; ++k) {
                const glm::vec3 u = glm::vec3(i, j, k) / float(n) - 0.5f;  // the unit cube
                if (part.shape == "sphere" && glm::length(u) > 0.5f) continue;
                if (part.shape == "capsule" && glm::length(glm::vec2(u.x, u.z)) > 0.5f) continue;
                out.emplace_back(part.world * glm::vec4(u * part.size, 1.0f));
            }
}

TEST(CouchPose, APatientSitsOnTheEdgeThenLiesBackWithoutPassingThroughTheCouch) {
    SceneBuilder s;
    const std::filesystem::path content = COUCHSIDE_SOURCE_DIR "/content";
    AnimatorController::SetContentRoot(content);
    s.runtime().Prefs().SetInt(keys::TutorialCompleted, 1);  // patients come at once
    ContentLibrary library(s.world(), content);
    ASSERT_TRUE(library.LoadScene(content / "clinic/clinic.scene.json"));
    s.Start();

    struct Watch {
        CharacterRig rig;
        const CouchDisplay* couch = nullptr;
        float lastHead = -1.0f;
        int frames = 0;
        bool lay = false;
    };
    std::map<const PatientDisplay*, Watch> watched;
    std::vector<RigPart> parts;
    std::vector<glm::vec3> points;
    int lain = 0;
    for (int frame = 0; frame < 60 * 30 && lain < 1; ++frame) {
        s.Frames(1);
        for (GameObject* o : s.world().Roots()) {
            PatientDisplay* p = o->IsTemplate() ? nullptr : o->Get<PatientDisplay>();
            if (!p || !p->anmtr || !p->model || !o->ActiveInHierarchy()) continue;
            const bool sit = p->anmtr->GetBool("Sit");
            Watch& w = watched[p];  // posed from its first frame, as the renderer poses it
            const bool watch = sit && w.frames <= 60 * 2;  // sitting down, lying, settling
            // The drawn body: the active model, posed from its animator as the renderer does.
            const GameObject* model = p->model.Get();
            const CharacterBody* body = model->Get<CharacterBody>();
            ASSERT_NE(body, nullptr);
            RigInputs in;
            in.lying = sit && p->anmtr->GetBool("SitNext");
            in.sittingOnEdge = sit && !in.lying;
            parts.clear();
            w.rig.Pose(*body, in, model->LocalToWorld(), SceneBuilder::kFrame, parts);
            if (!watch) continue;
            if (p->targetCouch) w.couch = p->targetCouch.Get();
            ASSERT_NE(w.couch, nullptr);
            ++w.frames;
            const std::string when = o->Name() + " on " + w.couch->Object().Name() + ", " +
                                     std::to_string(w.frames) + " frames after sitting down";

            // Nothing inside the back, or sunk into the seat.
            const GameObject& couch = w.couch->Object();
            const glm::mat4 toCouch = glm::inverse(couch.LocalToWorld());
            const LocalBox back = MeshBox(couch, "Back"), seat = MeshBox(couch, "Base");
            std::size_t inBack = 0, inSeat = 0;
            for (const RigPart& part : parts) {
                points.clear();
                Fill(part, points);
                for (const glm::vec3& p3 : points) {
                    const glm::vec3 local(toCouch * glm::vec4(p3, 1.0f));
                    inBack += back.Holds(local, 0.01f) ? 1 : 0;
                    inSeat += seat.Holds(local, 0.04f) ? 1 : 0;
                }
            }
            EXPECT_EQ(inBack, 0u) << when << ": the body passes through the couch's back";
            EXPECT_EQ(inSeat, 0u) << when << ": the body sinks into the cushion";

            // The head comes down from standing to sitting to lying, never bobbing up on the way.
            const RigPart* head = nullptr;
            for (const RigPart& part : parts)
                if (part.shape == "sphere") {
                    head = &part;
                    break;
                }
            ASSERT_NE(head, nullptr);
            const float y = head->world[3].y;
            if (w.lastHead >= 0.0f) {
                EXPECT_LE(y, w.lastHead + 0.01f)
                    << when << ": the head rises from " << w.lastHead << " m to " << y << " m";
            }
            w.lastHead = y;
            if (p->isLaying && !w.lay) {
                w.lay = true;
                ++lain;
            }
        }
    }
    EXPECT_GE(lain, 1) << "patients who lay down";
}

}  // namespace
}  // namespace cs::test
