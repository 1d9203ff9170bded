/*
 * Exercises a tree of scene objects in small worlds put together by a scene builder: sibling
 * order, local and world poses, pose stamps, active state, lookups, template copies and
 * single-instance components. The pose tests compare what an object reports with values worked out
 * from local poses alone, so a stale cache shows up as a mismatch. Two components defined here,
 * one holding references and one claiming a static pointer, serve the later tests. Those tests
 * call Start() before they copy a template or look for creation effects, and use an id for an
 * object that a frame may free.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <glm/gtc/epsilon.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/scene/SingleInstance.hpp"
#include "support/CountingComponent.hpp"
#include "support/SceneBuilder.hpp"

namespace cs::test {
namespace {

// Compares each axis against an absolute tolerance, so large coordinates get no extra slack. A
// failure prints only the first vector, which is why callers pass the measured value first.
void ExpectNear(glm::vec3 a, glm::vec3 b, float eps = 1e-4f) {
    EXPECT_TRUE(glm::all(glm::epsilonEqual(a, b, eps))) << a.x << "," << a.y << "," << a.z;
}

TEST(Hierarchy, SiblingIndexFollowsReparenting) {
    SceneBuilder s;
    GameObject& root = s.Object("Root");
    GameObject& a = s.Object("A", &root);
    GameObject& b = s.Object("B", &root);
    GameObject& c = s.Object("C", &root);
    EXPECT_EQ(b.SiblingIndex(), 1);
    // Leaving the parent closes the gap: the children go from A, B, C to A, C, and C drops from
    // index 2 to 1.
    b.SetParent(nullptr);
    EXPECT_EQ(c.SiblingIndex(), 1);
    b.SetParent(&root);
    EXPECT_EQ(b.SiblingIndex(), 2);  // appended at the end
    // Moving B to the front shifts the others up by one, giving B, A, C.
    b.SetSiblingIndex(0);
    EXPECT_EQ(root.Child(0), &b);
    EXPECT_EQ(a.SiblingIndex(), 1);
}

TEST(Hierarchy, ReparentingKeepsOrDropsTheWorldPose) {
    SceneBuilder s;
    GameObject& p = s.Object("P").At({10, 0, 0}).Euler({0, 90, 0});
    GameObject& a = s.Object("A").At({1, 2, 3});
    // With true the world pose is kept, so the local pose has to absorb the parent's offset and
    // turn. With false, as for B below, the local pose is kept and the world pose moves.
    a.SetParent(&p, true);
    ExpectNear(a.Position(), {1, 2, 3});
    GameObject& b = s.Object("B").At({1, 0, 0});
    b.SetParent(&p, false);
    // Local (1,0,0) under a parent turned 90 degrees about y lands on its -z side.
    ExpectNear(b.Position(), {10, 0, -1});
}

// World values are cached: after each change anywhere in the chain, every one of them must
// match the product of the local poses worked out from scratch.
TEST(Hierarchy, WorldPoseFollowsEveryChangeInTheChain) {
    SceneBuilder s;
    GameObject& top = s.Object("Top");
    GameObject& mid = s.Object("Mid", &top);
    GameObject& leaf = s.Object("Leaf", &mid);
    GameObject& other = s.Object("Other");
    // The second parent gets an offset and a turn of its own up front, so that moving Mid under it
    // later really changes the result.
    other.SetLocalPosition({-3, 0, 2});
    other.SetLocalEuler({0, 45, 0});
    leaf.SetLocalPosition({0, 1, 2});
    // Walks from the object up to its root and puts each ancestor's translate * rotate * scale on
    // the left. It reads local values only, so it can't repeat an error held in a cached world
    // value.
    const auto fromScratch = [](const GameObject& o) {
        glm::mat4 m(1.0f);
        for (const GameObject* p = &o; p; p = p->Parent())
            m = glm::translate(glm::mat4(1.0f), p->LocalPosition()) *
                glm::mat4_cast(p->LocalRotation()) * glm::scale(glm::mat4(1.0f), p->LocalScale()) *
                m;
        return m;
    };
    // The steps run in this order on the same four objects, each starting from the poses and
    // parents the previous one left. Moving or removing a step therefore changes what the later
    // ones test.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"top moves",
         [&] {
             top.SetLocalPosition({5, 0, -1});
         }},
        {"mid turns",
         [&] {
             mid.SetLocalEuler({0, 90, 0});
         }},
        {"top scales",
         [&] {
             // The scale is uniform on purpose of the checks below: under an uneven scale a turned
             // child would be sheared, and neither the product of the scales nor the normalized z
             // column would describe it exactly.
             top.SetLocalScale({2, 2, 2});
         }},
        {"mid placed in the world",
         [&] {
             // Top is at (5,0,-1) with scale 2 and no turn at this point, so the local position
             // that gives this world position is ((1,1,1) - (5,0,-1)) / 2 = (-2, 0.5, 1).
             mid.SetPosition({1, 1, 1});
         }},
        {"top turned in the world",
         [&] {
             top.SetRotation(QuatFromEuler({10, 0, 30}));
         }},
        {"mid under another parent", [&] { mid.SetParent(&other); }},
        {"the other parent moves",
         [&] {
             other.SetLocalPosition({0, 4, 0});
         }},
        {"leaf moves itself",
         [&] {
             leaf.SetLocalPosition({2, 0, 0});
         }},
        {"mid back to the root", [&] { mid.SetParent(nullptr, false); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        (void)leaf.Position();  // fill the caches before the change
        (void)leaf.Rotation();
        (void)leaf.LossyScale();
        (void)leaf.InverseTransformPoint({0, 0, 0});
        // The reads above matter: with the caches unfilled, a change that forgot to invalidate
        // them would go unnoticed, as the reads below would compute everything anew.
        change();
        const glm::mat4 m = fromScratch(leaf);
        // Column 3 of the matrix is the object's world translation; column 2, used for Forward
        // below, is its z axis, still stretched by the scale until it is normalized.
        ExpectNear(leaf.Position(), glm::vec3(m[3]));
        ExpectNear(leaf.TransformPoint({1, 0, 0}), glm::vec3(m * glm::vec4(1, 0, 0, 1)));
        // Takes the local point (0,2,0) out to the world with the independent matrix and expects
        // the object's inverse to bring it back.
        ExpectNear(leaf.InverseTransformPoint(glm::vec3(m * glm::vec4(0, 2, 0, 1))), {0, 2, 0});
        ExpectNear(leaf.Forward(), glm::normalize(glm::vec3(m[2])));
        glm::vec3 scale(1.0f);
        for (const GameObject* p = &leaf; p; p = p->Parent()) scale *= p->LocalScale();
        ExpectNear(leaf.LossyScale(), scale);
    }
}

// A reader keeps an object's pose stamp and skips its work while the stamp holds: every change
// that reaches the object's world pose must renew it, however stale the chain was when it was
// read and however many changes come before the next read; a change elsewhere leaves it be.
TEST(Hierarchy, PoseStampChangesWithEveryChangeThatReachesTheObject) {
    // Bundles references to one scene's objects, so that the table of cases can be built once and
    // each change applied to whichever scene is current.
    struct Chain {
        GameObject &top, &mid, &leaf, &sibling, &other;
    };
    struct Case {
        const char* what;
        std::function<void(Chain&)> change;
        // Whether the change must renew the leaf's stamp; when false, the stamp has to stay
        // exactly as it was.
        bool reaches;
    };
    const std::vector<Case> cases = {
        {"top moves",
         [](Chain& c) {
             c.top.SetLocalPosition({5, 0, -1});
         },
         true},
        {"mid turns",
         [](Chain& c) {
             c.mid.SetLocalEuler({0, 90, 0});
         },
         true},
        {"top scales",
         [](Chain& c) {
             c.top.SetLocalScale({2, 2, 2});
         },
         true},
        {"leaf placed in the world",
         [](Chain& c) {
             c.leaf.SetPosition({1, 2, 3});
         },
         true},
        {"mid moves, then top moves",
         [](Chain& c) {
             // Mid is already out of date when Top moves, so the second change has to get through
             // to the leaf past an object that is stale already.
             c.mid.SetLocalPosition({0, 1, 0});
             c.top.SetLocalPosition({0, 0, 7});
         },
         true},
        {"mid under another parent", [](Chain& c) { c.mid.SetParent(&c.other); }, true},
        {"mid under another parent, which then moves",
         [](Chain& c) {
             c.mid.SetParent(&c.other, false);
             c.other.SetLocalPosition({0, 4, 0});
         },
         true},
        {"top and mid set to the poses they hold",
         [](Chain& c) {
             // Writing back the value already held must not count as a change, neither through the
             // local setters nor through the world setters, which convert to a local pose first.
             c.top.SetLocalPosition(c.top.LocalPosition());
             c.top.SetLocalRotation(c.top.LocalRotation());
             c.top.SetLocalScale(c.top.LocalScale());
             c.top.SetRotation(c.top.Rotation());
             c.mid.SetPosition(c.mid.Position());
         },
         false},
        {"top moves to -0, equal to where it was but not the same",
         [](Chain& c) {
             // -0.0f == 0.0f is true although the bits differ, so a setter that used plain == to
             // detect a change would skip this one and leave the stamp standing.
             c.top.SetLocalPosition({-0.0f, 0, 0});
         },
         true},
        {"another root moves",
         [](Chain& c) {
             c.other.SetLocalPosition({1, 0, 0});
         },
         false},
        {"a sibling moves",
         [](Chain& c) {
             c.sibling.SetLocalPosition({1, 0, 0});
         },
         false},
        {"a sibling and its parent's other child change",
         [](Chain& c) {
             c.sibling.SetLocalEuler({0, 30, 0});
             c.other.SetLocalScale({3, 3, 3});
         },
         false},
    };
    for (const bool chainReadFirst : {false, true}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.what) + (chainReadFirst ? ", chain read first" : ""));
            // Each case gets a new scene, since changes such as reparenting would otherwise carry
            // over into the next case.
            SceneBuilder s;
            GameObject& top = s.Object("Top");
            GameObject& mid = s.Object("Mid", &top);
            // Braced initializers are evaluated left to right, so Leaf, Sibling and Other are
            // created in that order. Top and Mid need names beforehand because they are passed on
            // as parents.
            Chain c{top, mid, s.Object("Leaf", &mid), s.Object("Sibling", &mid), s.Object("Other")};
            if (chainReadFirst) {
                (void)c.leaf.Position();
                (void)c.sibling.Rotation();
                (void)c.other.LossyScale();
            }
            const std::uint64_t before = c.leaf.PoseStamp();
            k.change(c);
            if (k.reaches)
                EXPECT_NE(c.leaf.PoseStamp(), before);
            else
                EXPECT_EQ(c.leaf.PoseStamp(), before);
            // Read again after the change: the next change is seen from there on.
            const std::uint64_t after = c.leaf.PoseStamp();
            // The root is looked up rather than taken as Top, because some cases have moved Mid
            // under Other. Adding 1 to z makes sure the new position differs from the old.
            GameObject* root = &c.leaf;
            while (root->Parent()) root = root->Parent();
            root->SetLocalPosition(root->LocalPosition() + glm::vec3(0, 0, 1));
            EXPECT_NE(c.leaf.PoseStamp(), after);
            // No two objects share one, so a stamp kept for one never matches another.
            const std::vector<std::uint64_t> stamps = {c.top.PoseStamp(), c.mid.PoseStamp(),
                                                       c.leaf.PoseStamp(), c.sibling.PoseStamp(),
                                                       c.other.PoseStamp()};
            // Starting j after i compares each pair once and no stamp with itself: ten comparisons
            // for five objects.
            for (std::size_t i = 0; i < stamps.size(); ++i)
                for (std::size_t j = i + 1; j < stamps.size(); ++j) EXPECT_NE(stamps[i], stamps[j]);
        }
    }
}

TEST(Hierarchy, EulerDegreesRoundTrip) {
    // Rotations are compared instead of angles, because different angles can name the same
    // rotation: a y of -180 may come back as 180. The absolute dot product is used since q and -q
    // also turn alike.
    for (glm::vec3 e : {glm::vec3(0, -90, 0), glm::vec3(20, -180, 0), glm::vec3(30, 45, 60),
                        glm::vec3(-10, 170, 5)}) {
        const glm::quat q = QuatFromEuler(e);
        const glm::quat back = QuatFromEuler(EulerFromQuat(q));
        EXPECT_NEAR(std::abs(glm::dot(q, back)), 1.0f, 1e-5f) << e.x << "," << e.y << "," << e.z;
    }
    ExpectNear(EulerFromQuat(QuatFromEuler({0, 90, 0})), {0, 90, 0});
}

TEST(Hierarchy, ActiveInHierarchyFollowsTheParents) {
    SceneBuilder s;
    GameObject& p = s.Object("P");
    GameObject& c = s.Object("C", &p);
    p.SetActive(false);
    // The child's own flag is untouched by the parent's, which is why it counts as active again as
    // soon as the parent does.
    EXPECT_TRUE(c.ActiveSelf());
    EXPECT_FALSE(c.ActiveInHierarchy());
    p.SetActive(true);
    EXPECT_TRUE(c.ActiveInHierarchy());
}

TEST(Hierarchy, ComponentLookupOnObjectChildrenAndParent) {
    SceneBuilder s;
    GameObject& p = s.Object("P");
    GameObject& c = s.Object("C", &p);
    GameObject& g = s.Object("G", &c);
    CountingComponent& onG = s.Add<CountingComponent>(g);
    CountingComponent& onP = s.Add<CountingComponent>(p);
    // The middle object has no such component itself, so the downward search must go on to G and
    // the upward one to P.
    EXPECT_EQ(c.Get<CountingComponent>(), nullptr);
    EXPECT_EQ(c.GetInChildren<CountingComponent>(), &onG);
    EXPECT_EQ(c.GetInParent<CountingComponent>(), &onP);
    g.SetActive(false);
    // Inactive objects are passed over unless the caller passes true.
    EXPECT_EQ(c.GetInChildren<CountingComponent>(), nullptr);
    EXPECT_EQ(c.GetInChildren<CountingComponent>(true), &onG);
    // A search path starts below the object it is called on, while Path() includes the root's own
    // name.
    EXPECT_EQ(p.Find("C/G"), &g);
    EXPECT_EQ(g.Path(), "P/C/G");
}

// A component that refers to things inside and outside its own tree.
struct Holder : Component {
    static const ComponentType& StaticType() {
        // The description is built on the first call and shared from then on; Type() returns the
        // same object. Each data member is listed by name, so a new one needs its entry here too.
        static const ComponentType t = DescribeComponent<Holder>(
            "Holder", {Field<&Holder::inside>("inside"), Field<&Holder::outside>("outside"),
                       Field<&Holder::counter>("counter"), Field<&Holder::list>("list"),
                       Field<&Holder::speed>("speed")});
        return t;
    }
    const ComponentType& Type() const override { return StaticType(); }
    Ref<GameObject> inside;
    Ref<GameObject> outside;
    Ref<CountingComponent> counter;
    std::vector<Ref<GameObject>> list;
    float speed = 0.0f;
};

TEST(Hierarchy, InstantiatePointsInnerReferencesIntoTheCopy) {
    SceneBuilder s;
    // An ordinary object outside the template, not to be confused with s.world().
    GameObject& world = s.Object("Outside");
    GameObject& tpl = s.TemplateObject("T");
    GameObject& child = s.Object("Child", &tpl);
    CountingComponent& cc = s.Add<CountingComponent>(child);
    s.Add<Holder>(tpl, [&](Holder& h) {
        h.inside = &child;
        h.outside = &world;
        h.counter = &cc;
        h.list = {&child, &world};
        h.speed = 3.5f;
    });
    s.Start();
    // glm::quat takes w first, so (1,0,0,0) is the identity rotation.
    GameObject& copy = s.world().Instantiate(tpl, {0, 0, 0}, glm::quat(1, 0, 0, 0));
    Holder* h = copy.Get<Holder>();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->inside, copy.Find("Child"));
    EXPECT_EQ(h->outside, &world);
    EXPECT_EQ(h->counter, copy.Find("Child")->Get<CountingComponent>());
    // The list mixes both kinds: the child entry is redirected to the copy's child, the outside
    // one is left alone, and the order stays.
    EXPECT_EQ(h->list, (std::vector<Ref<GameObject>>{copy.Find("Child"), &world}));
    EXPECT_EQ(h->speed, 3.5f);
}

// Made under a parent without a pose of its own, a copy keeps the template's local pose
// relative to that parent (a pickup put into a money slot, a book into a stack slot).
TEST(Hierarchy, InstantiateUnderAParentKeepsTheTemplatesLocalPose) {
    SceneBuilder s;
    GameObject& slot = s.Object("Slot").At({5, 1, 0}).Euler({0, 90, 0});
    GameObject& tpl = s.TemplateObject("Pickup").At({0, 0.5f, 1}).Euler({0, 0, 30}).Get();
    s.Start();
    GameObject& copy = s.world().Instantiate(tpl, &slot);
    EXPECT_EQ(copy.Parent(), &slot);
    EXPECT_NEAR(glm::distance(copy.LocalPosition(), glm::vec3(0, 0.5f, 1)), 0.0f, 1e-5f);
    // The slot's 90 degree turn about y carries the local (0, 0.5, 1) to (1, 0.5, 0); adding the
    // slot's (5, 1, 0) gives (6, 1.5, 0).
    EXPECT_NEAR(glm::distance(copy.Position(), glm::vec3(6, 1.5f, 0)), 0.0f, 1e-5f);
    // A dot product of 0.99999 allows a difference of about half a degree, and the absolute value
    // accepts either sign of the quaternion.
    EXPECT_GT(std::abs(glm::dot(copy.LocalRotation(), tpl.LocalRotation())), 0.99999f);
}

struct Manager : Component {
    // Shared by all managers and longer lived than any scene, so the destructor has to give up the
    // claim or the pointer would dangle into the next test.
    static Manager* instance;
    static const ComponentType& StaticType() {
        static const ComponentType t = DescribeComponent<Manager>("Manager", {});
        return t;
    }
    const ComponentType& Type() const override { return StaticType(); }
    void OnCreate() override {
        // The claim returns normally for a duplicate as well, so code after it can't assume that
        // this object is the instance.
        ClaimInstance(instance, *this);
        ++creationSteps;  // runs for the duplicate too
    }
    ~Manager() override { ReleaseInstance(instance, *this); }
    int creationSteps = 0;
};
Manager* Manager::instance = nullptr;

TEST(Hierarchy, SecondSingleInstanceDestroysItsOwnObject) {
    SceneBuilder s;
    GameObject& a = s.Object("A");
    GameObject& b = s.Object("B");
    Manager& first = s.Add<Manager>(a);
    Manager& second = s.Add<Manager>(b);
    s.Start();
    EXPECT_EQ(Manager::instance, &first);
    // Has to be read before the next frame, which frees the second manager along with its object.
    // The id is saved below for the same reason.
    EXPECT_EQ(second.creationSteps, 1);
    const ObjectId bId = b.Id();
    s.Frames(1);
    EXPECT_EQ(s.world().Get(bId), nullptr);
    // Destroying the duplicate ran its ReleaseInstance too, yet the first manager's claim stands.
    EXPECT_EQ(Manager::instance, &first);
}

}  // namespace
}  // namespace cs::test
