/*
 * Samples a curve between two ends and feeds the same points to a polyline and to a pool of sphere
 * markers. The pool is filled on the first frame with hidden markers; SetLine then rebuilds the
 * points, redraws the line and shows the markers, and HideLine undoes the drawing without
 * discarding the pool. A missing line or marker is skipped, so either can be used alone.
 */
#include "kit/screens/AimLineManager.hpp"

#include <algorithm>

#include "platform/fx/Polyline.hpp"
#include "platform/physics/CharacterMover.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/SingleInstance.hpp"
#include "platform/scene/World.hpp"

namespace cs {

AimLineManager* AimLineManager::instance = nullptr;

const ComponentType& AimLineManager::StaticType() {
    using M = AimLineManager;
    static const ComponentType type = DescribeComponent<M>(
        "AimLineManager",
        {Field<&M::startPoint>("startPoint"), Field<&M::peakPoint>("peakPoint"),
         Field<&M::endPoint>("endPoint"), Field<&M::target>("target"),
         Field<&M::_lineRenderer>("_lineRenderer"), Field<&M::vertexCount>("vertexCount"),
         Field<&M::point2YPosition>("point2YPosition"), Field<&M::pointList>("pointList"),
         Field<&M::sphereTemplate>("sphereTemplate"), Field<&M::sphereList>("sphereList"),
         Field<&M::gravity>("gravity"), Field<&M::flightTime>("flightTime"),
         Field<&M::height>("height"), Field<&M::initialVelocity>("initialVelocity"),
         Field<&M::_rigidBody>("_rigidBody")},
        {Operation<&M::SetLine>("SetLine"), Operation<&M::HideLine>("HideLine"),
         Operation<&M::ResetEndPoint>("ResetEndPoint")});
    return type;
}

void AimLineManager::OnCreate() {
    ClaimInstance(instance, *this);
}

AimLineManager::~AimLineManager() {
    ReleaseInstance(instance, *this);
}

void AimLineManager::OnFirstFrame() {
    if (!sphereTemplate) return;
    // The count is a float, so 2.5 makes three markers (k = 0, 1, 2).
    for (int k = 0; static_cast<float>(k) < vertexCount; ++k) {
        // Under this object, so the markers go wherever the arc's owner goes.
        GameObject& marker = GetWorld().Instantiate(*sphereTemplate.root, &Object());
        marker.SetActive(false);
        sphereList.push_back(&marker);
    }
}

void AimLineManager::SetLine() {
    // The count must be positive: zero would make the first t 0/0, and a negative one would keep t
    // from ever passing 1 and ending the loop. Returning here leaves the previous arc as it was.
    if (!startPoint || !peakPoint || !endPoint || vertexCount <= 0.0f) return;
    pointList.clear();
    const glm::vec3 s = startPoint->Position();
    const glm::vec3 e = endPoint->Position();
    // The peak is a control point that pulls the curve without lying on it: with both ends at
    // height 0 and point2YPosition 4, the arc tops out at 2.
    peakPoint->SetPosition({(s.x + e.x) * 0.5f, point2YPosition, (s.z + e.z) * 0.5f});
    const glm::vec3 p = peakPoint->Position();
    // Both ends are included, so a count of 4 gives t = 0, 0.25, 0.5, 0.75, 1: five points for
    // four segments.
    for (int k = 0;; ++k) {
        const float t = static_cast<float>(k) / vertexCount;
        if (t > 1.0f) break;
        const float c = std::clamp(t, 0.0f, 1.0f);
        // Two points slide along the legs start-peak and peak-end, and the curve point slides
        // between them by the same fraction.
        const glm::vec3 a = s + (p - s) * c;
        const glm::vec3 b = p + (e - p) * c;
        pointList.push_back(a + (b - a) * c);
    }
    if (_lineRenderer) {
        _lineRenderer->SetPointCount(pointList.size());
        for (std::size_t i = 0; i < pointList.size(); ++i) _lineRenderer->SetPoint(i, pointList[i]);
    }
    for (std::size_t i = 0; static_cast<float>(i) < vertexCount; ++i) {
        // The pool is sized once while the count can change later, so both lists bound the index.
        if (i >= sphereList.size() || i >= pointList.size()) break;
        if (!sphereList[i]) continue;
        sphereList[i]->SetActive(true);
        sphereList[i]->SetPosition(pointList[i]);
    }
}

void AimLineManager::HideLine() {
    for (GameObject* marker : sphereList)
        if (marker) marker->SetActive(false);
    // Markers stay in the pool for the next SetLine; zero points leaves the line nothing to draw.
    if (_lineRenderer) _lineRenderer->SetPointCount(0);
}

}  // namespace cs
