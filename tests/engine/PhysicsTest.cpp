// Ray casts and trigger contacts of the 2D physics world.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/scene/Scene.h"

using namespace engine;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

namespace {

// Used both as an unlimited ray length and as a malformed coordinate or direction.
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Every trigger contact as "receiver<other", receiver being the recorder's tag.
std::vector<std::string> g_contacts;
// Optional reaction, run after the contact is logged. The component may be gone afterwards.
std::function<void(Component& self, Collider2D& other)> g_onContact;

// Writes each enter callback to the shared log. The tag is separate from the object's name so that
// two recorders on one object can be told apart.
class Recorder : public Component {
    HS_COMPONENT(Recorder)
public:
    std::string tag;
    void OnTriggerEnter2D(Collider2D& other) override {
        g_contacts.push_back(tag + "<" + other.gameObject().name);
        // Has to stay last: a reaction may free this component and the other collider, so no
        // member can be read after it.
        if (g_onContact) g_onContact(*this, other);
    }
};

// The physics world, the contact log and the reaction are global, so each test starts by clearing
// them. Only the scene belongs to the fixture.
class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Physics2D::Reset();
        g_contacts.clear();
        g_onContact = nullptr;
        scene.Load([](Scene&) {});
    }
    // Reactions capture a test's locals or the fixture by reference, and must not outlive them.
    void TearDown() override { g_onContact = nullptr; }

    // The centre is local, so under a parent it is moved and scaled by the parent. The size is set
    // after the collider has been added, so tests count on the world using a collider's current
    // values and not those it had when it joined.
    BoxCollider2D& Box(const std::string& name, Vec2 centre, Vec2 size = {1, 1}, GameObject* parent = nullptr) {
        GameObject& go = scene.CreateObject(name, parent);
        go.transform().SetLocalPosition(Vec3(centre));
        auto& box = go.AddComponent<BoxCollider2D>();
        box.size = size;
        return box;
    }
    BoxCollider2D& Trigger(const std::string& name, Vec2 centre, Vec2 size = {1, 1}) {
        // The flag changes after the collider is already in the world, just as the size does in
        // Box.
        auto& box = Box(name, centre, size);
        box.isTrigger = true;
        return box;
    }
    static Recorder& Record(Collider2D& c, const std::string& tag) {
        auto& r = c.gameObject().AddComponent<Recorder>();
        r.tag = tag;
        return r;
    }
    // Sets the world position, unlike Box, which sets the local one. Contacts that result show up
    // at the next Step.
    static void Move(Collider2D& c, Vec2 to) { c.transform().SetPosition(Vec3(to)); }
    // Turns a hit into a name, with "none" for a miss, so that a failed check prints which box was
    // met.
    static std::string Hit(const RaycastHit2D& h) { return h ? h.collider->gameObject().name : "none"; }
    // Steps once and hands back what was delivered.
    static std::vector<std::string> StepContacts() {
        // Cleared first, so the result holds this step's contacts alone. It is returned as a copy,
        // which a later step cannot change.
        g_contacts.clear();
        Physics2D::Step();
        return g_contacts;
    }

    Scene scene;
};

// --- Rays ---------------------------------------------------------------------------------

TEST_F(PhysicsTest, RayReportsNearestColliderOnItsLength) {
    // Created far first, so creation order cannot pass for nearness.
    Box("far", {0, -4}, {2, 1});    // y in [-4.5, -3.5]
    Box("near", {0, -2}, {1, 2});   // x in [-0.5, 0.5], y in [-3, -1]
    Box("side", {3, 0});            // x in [2.5, 3.5]
    Trigger("trig", {-3, 0});       // x in [-3.5, -2.5]

    struct Row {
        const char* what;
        Vec2 origin, direction;
        float length;
        const char* hit;
        float distance;
        Vec2 point;
    };
    // From (-2, 1) along (1, -1) the ray goes 2 across and 2 down to reach near's top at (0, -1),
    // a distance of 2√2, about 2.83.
    const float diag = 2.0f * std::sqrt(2.0f);
    // Distances are in world units whatever the direction's length: (0, -5) still gives 1, not
    // 0.2. A ray that starts inside a box hits it at distance 0, at its own origin. From y = -3.2,
    // just under near's bottom at -3, far's top at -3.5 is 0.3 away.
    const Row rows[] = {
        {"down", {0, 0}, {0, -1}, kInf, "near", 1, {0, -1}},
        {"direction is normalised", {0, 0}, {0, -5}, kInf, "near", 1, {0, -1}},
        {"too short", {0, 0}, {0, -1}, 0.5f, "none", 0, {}},
        {"right", {0, 0}, {1, 0}, kInf, "side", 2.5f, {2.5f, 0}},
        {"left reaches a trigger", {0, 0}, {-1, 0}, kInf, "trig", 2.5f, {-2.5f, 0}},
        {"from inside", {0.2f, -2}, {0, -1}, kInf, "near", 0, {0.2f, -2}},
        {"from inside, zero length", {0.2f, -2}, {0, -1}, 0, "near", 0, {0.2f, -2}},
        {"between the two", {0, -3.2f}, {0, -1}, kInf, "far", 0.3f, {0, -3.5f}},
        {"beside near, onto far", {0.8f, 0}, {0, -1}, kInf, "far", 3.5f, {0.8f, -3.5f}},
        {"diagonal onto the top", {-2, 1}, {1, -1}, kInf, "near", diag, {0, -1}},
        {"up, nothing there", {0, 0}, {0, 1}, kInf, "none", 0, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        RaycastHit2D h = Physics2D::Raycast(r.origin, r.direction, r.length);
        // Stops on a wrong box, since distance and point would then be compared with another box's
        // numbers.
        ASSERT_EQ(Hit(h), r.hit);
        EXPECT_EQ(static_cast<bool>(h), std::string(r.hit) != "none");
        if (!h) continue;
        EXPECT_NEAR(h.distance, r.distance, 1e-5f);
        EXPECT_NEAR(h.point.x, r.point.x, 1e-5f);
        EXPECT_NEAR(h.point.y, r.point.y, 1e-5f);
    }
}

// The rows with a finite origin start inside the box, where a hit needs no edge crossing, so a ray
// that slipped through the checks would show up as a hit. The closing direction of -3e38 is
// finite, but its square overflows a float, so it must not be mistaken for an infinite one.
TEST_F(PhysicsTest, MalformedRaysHitNothingEvenFromInsideABox) {
    Box("here", {0, 0}, {4, 4});
    ASSERT_EQ(Hit(Physics2D::Raycast({0, 0}, {0, -1})), "here");  // the same ray, well formed

    struct Row {
        const char* what;
        Vec2 origin, direction;
        float length;
    };
    const Row rows[] = {
        {"zero direction", {0, 0}, {0, 0}, kInf},
        {"NaN direction x", {0, 0}, {kNaN, -1}, kInf},
        {"NaN direction y", {0, 0}, {0, kNaN}, kInf},
        {"infinite direction", {0, 0}, {0, -kInf}, kInf},
        {"NaN origin", {kNaN, 0}, {0, -1}, kInf},
        {"infinite origin", {0, kInf}, {0, -1}, kInf},
        {"negative length", {0, 0}, {0, -1}, -1},
        {"NaN length", {0, 0}, {0, -1}, kNaN},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        RaycastHit2D h = Physics2D::Raycast(r.origin, r.direction, r.length);
        EXPECT_FALSE(h);
        // A miss carries no collider, so callers can test either the hit or the pointer.
        EXPECT_EQ(h.collider, nullptr);
    }
    // Huge but finite directions are still directions.
    EXPECT_EQ(Hit(Physics2D::Raycast({0, 0}, {0, -3e38f})), "here");
}

TEST_F(PhysicsTest, RayLengthLimitsWhatItReaches) {
    // The hop's ground check: 1 unit straight down.
    struct Row {
        // Distance from the ray's origin down to the top of the ground.
        float topBelow;
        bool hit;
    };
    const Row rows[] = {{0.99f, true}, {1.0f, true} /* just reaching the edge counts */, {1.01f, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.topBelow);
        // The box is 1 high, so its centre lies half a unit under its top: for 0.99 the centre is
        // at -1.49 and the top at -0.99.
        auto& ground = Box("ground", {0, -r.topBelow - 0.5f});
        RaycastHit2D h = Physics2D::Raycast({0, 0}, {0, -1}, 1.0f);
        EXPECT_EQ(static_cast<bool>(h), r.hit);
        if (h) {
            EXPECT_NEAR(h.distance, r.topBelow, 1e-5f);
        }
        // Out of the way for the next row, whose ray would otherwise meet this box as well.
        ground.gameObject().SetActive(false);
    }
}

// The tops lie at -1, -3 and -5, one below the other, so the name that comes back is the nearest
// box the mask lets through.
TEST_F(PhysicsTest, LayerMaskSelectsColliders) {
    auto& ignored = Box("ignored", {0, -1.5f});  // nearer
    // layer is a number, while a mask has one bit per layer; that is why the rows shift it, as in
    // 1 << 5 for layer 5.
    ignored.gameObject().layer = Physics2D::kIgnoreRaycastLayer;
    Box("ground", {0, -3.5f});
    auto& other = Box("other", {0, -5.5f});
    other.gameObject().layer = 5;

    struct Row {
        const char* what;
        int mask;
        const char* hit;
    };
    const Row rows[] = {
        {"default skips the ignore layer", Physics2D::kDefaultRaycastLayers, "ground"},
        {"ignore layer asked for", 1 << Physics2D::kIgnoreRaycastLayer, "ignored"},
        {"all layers", Physics2D::kAllLayers, "ignored"},
        {"layer 0 only", 1 << 0, "ground"},
        {"layer 5 only", 1 << 5, "other"},
        {"an empty layer", 1 << 7, "none"},
        {"no layers", 0, "none"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(Hit(Physics2D::Raycast({0, 0}, {0, -1}, kInf, r.mask)), r.hit);
    }
}

TEST_F(PhysicsTest, DisabledInactiveAndDestroyedCollidersAreNeverHit) {
    GameObject& parent = scene.CreateObject("parent");
    auto& far = Box("far", {0, -5.5f}, {1, 1}, &parent);
    auto& near = Box("near", {0, -1.5f});
    // The same ray after each change, so only the state of the colliders can alter the answer.
    auto down = [] { return Hit(Physics2D::Raycast({0, 0}, {0, -1})); };
    ASSERT_EQ(down(), "near");

    near.SetEnabled(false);
    EXPECT_EQ(down(), "far");
    near.SetEnabled(true);
    EXPECT_EQ(down(), "near");

    near.gameObject().SetActive(false);
    EXPECT_EQ(down(), "far");
    // far itself stays active and enabled here; only its parent is switched off.
    parent.SetActive(false);  // the child is inactive in the hierarchy
    EXPECT_EQ(down(), "none");
    parent.SetActive(true);
    near.gameObject().SetActive(true);
    EXPECT_EQ(down(), "near");

    // A collider disabled while its object is off stays out when the object comes back.
    near.gameObject().SetActive(false);
    // The collider's own switch and its object's are separate, and both must be on for a hit.
    near.SetEnabled(false);
    near.gameObject().SetActive(true);
    EXPECT_EQ(down(), "far");

    scene.Destroy(far.gameObject());
    // The ray is cast only after the frame has ended, so this test promises nothing about the time
    // between Destroy and EndFrame.
    scene.EndFrame();
    EXPECT_EQ(down(), "none");
}

TEST_F(PhysicsTest, EqualDistancesGoToTheEarlierRegistered) {
    // Both boxes cover the same square and lie 1 below the origin, so order alone can decide.
    auto& a = Box("a", {0, -1.5f});
    Box("b", {0, -1.5f});
    EXPECT_EQ(Hit(Physics2D::Raycast({0, 0}, {0, -1})), "a");
    // Re-enabling registers again, behind b.
    a.SetEnabled(false);
    a.SetEnabled(true);
    EXPECT_EQ(Hit(Physics2D::Raycast({0, 0}, {0, -1})), "b");
}

TEST_F(PhysicsTest, RaysCanSkipTriggers) {
    Trigger("trig", {0, -1.5f});
    Box("solid", {0, -3.5f});
    EXPECT_EQ(Hit(Physics2D::Raycast({0, 0}, {0, -1})), "trig");
    // The setting belongs to the whole world and not to one ray, so it holds for later casts until
    // it is changed or reset.
    Physics2D::SetQueriesHitTriggers(false);
    EXPECT_EQ(Hit(Physics2D::Raycast({0, 0}, {0, -1})), "solid");
    Physics2D::Reset();  // also restores the setting
    EXPECT_TRUE(Physics2D::queriesHitTriggers());
}

TEST_F(PhysicsTest, BoxFollowsTheWorldScaleAndOffset) {
    // Parent at x = 10 scaled by (sx, 3); the child box is 1×1 with offset (0.5, 0), so its world
    // box is centred at 10 + 0.5·sx, |sx| wide and 3 high (top at y = 1.5).
    struct Row {
        float sx, rayX;
        bool hit;
    };
    // The rays fall 0.1 to either side of each edge. With sx = 2 the centre is 10 + 0.5·2 = 11 and
    // the edges are 10 and 12.
    const Row rows[] = {
        {2, 9.9f, false}, {2, 10.1f, true}, {2, 11.9f, true}, {2, 12.1f, false},
        // Mirrored: centre at 9, box x in [8, 10].
        {-2, 7.9f, false}, {-2, 8.1f, true}, {-2, 9.9f, true}, {-2, 10.1f, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "sx " << r.sx << " ray x " << r.rayX);
        GameObject& parent = scene.CreateObject("parent");
        parent.transform().SetLocalPosition({10, 0, 0});
        parent.transform().SetLocalScale({r.sx, 3, 1});
        auto& box = Box("box", {0, 0}, {1, 1}, &parent);
        box.offset = {0.5f, 0};
        // Falls from y = 5 onto the top at 1.5, which gives the 3.5 below whatever the sign of sx.
        RaycastHit2D h = Physics2D::Raycast({r.rayX, 5}, {0, -1});
        EXPECT_EQ(static_cast<bool>(h), r.hit);
        if (h) {
            EXPECT_NEAR(h.distance, 3.5f, 1e-5f);
        }
        // Rows share the same stretch of x, so each box has to leave before the next one comes.
        parent.SetActive(false);
    }

    // Contacts use the same world box: this small trigger meets the box only thanks to the scale.
    GameObject& parent = scene.CreateObject("scaled");
    parent.transform().SetLocalScale({4, 4, 1});
    Box("big", {0, 0}, {1, 1}, &parent);  // x in [-2, 2]
    // The probe spans x from 1.7 to 1.9. Without the parent's scale the box would end at 0.5, far
    // short of it.
    Record(Trigger("probe", {1.8f, 0}, {0.2f, 0.2f}), "probe");
    EXPECT_THAT(StepContacts(), ElementsAre("probe<big"));
}

// --- Trigger contacts ---------------------------------------------------------------------

TEST_F(PhysicsTest, TriggerEnterIsReportedOncePerOverlap) {
    auto& trig = Trigger("T", {0, 0});
    auto& body = Box("B", {5, 0});
    Record(trig, "t");
    Record(body, "b");

    // The boxes start 5 apart, so the first step has nothing to report.
    EXPECT_THAT(StepContacts(), IsEmpty());
    Move(body, {0.5f, 0});
    EXPECT_THAT(StepContacts(), UnorderedElementsAre("t<B", "b<T"));
    EXPECT_THAT(StepContacts(), IsEmpty());  // still overlapping
    Move(body, {0.7f, 0.3f});
    EXPECT_THAT(StepContacts(), IsEmpty());  // moving inside is no new contact

    // T ends at x = 0.5, exactly where B now begins. A ray that just reaches an edge counts as a
    // hit, but boxes that share only an edge do not overlap.
    Move(body, {1.0f, 0});  // edges touch only: the overlap has ended
    // This step is needed for the world to see the boxes apart. Without it the move to 0.9 would
    // continue the old overlap and report nothing.
    EXPECT_THAT(StepContacts(), IsEmpty());
    Move(body, {0.9f, 0});
    EXPECT_THAT(StepContacts(), UnorderedElementsAre("t<B", "b<T"));
}

TEST_F(PhysicsTest, SwitchingEitherColliderOffStartsANewOverlap) {
    // Every way of switching one side off and on again, with or without a Step in between.
    enum class Side { Trigger, Other };
    // The collider alone, its own object, or the parent above it.
    enum class How { Collider, Object, Parent };
    for (Side side : {Side::Trigger, Side::Other})
        for (How how : {How::Collider, How::Object, How::Parent})
            for (bool stepWhileOff : {false, true}) {
                SCOPED_TRACE(testing::Message() << "side " << static_cast<int>(side) << " how "
                                                << static_cast<int>(how) << " step while off " << stepWhileOff);
                // The twelve combinations share one fixture, so each begins with an empty world
                // and scene.
                Physics2D::Reset();
                scene.Load([](Scene&) {});
                // Each box has its own holder, so switching a parent off affects one side only.
                GameObject& holderT = scene.CreateObject("holderT");
                GameObject& holderB = scene.CreateObject("holderB");
                auto& trig = Box("T", {0, 0}, {1, 1}, &holderT);
                trig.isTrigger = true;
                auto& body = Box("B", {0.5f, 0}, {1, 1}, &holderB);
                Record(trig, "t");
                Record(body, "b");
                // The pair must be known as overlapping first, or the later report would prove
                // nothing.
                ASSERT_THAT(StepContacts(), UnorderedElementsAre("t<B", "b<T"));

                Collider2D& c = side == Side::Trigger ? static_cast<Collider2D&>(trig) : body;
                auto set = [&](bool on) {
                    if (how == How::Collider) c.SetEnabled(on);
                    else if (how == How::Object) c.gameObject().SetActive(on);
                    else (side == Side::Trigger ? holderT : holderB).SetActive(on);
                };
                set(false);
                // With no step while off, both steps see the boxes overlapping in the same places.
                // Only the switching itself can then tell the world that the old overlap ended.
                if (stepWhileOff) {
                    EXPECT_THAT(StepContacts(), IsEmpty());
                }
                set(true);
                EXPECT_THAT(StepContacts(), UnorderedElementsAre("t<B", "b<T"));
                // Switching back on gives one new report, and the overlap then counts as
                // continuing.
                EXPECT_THAT(StepContacts(), IsEmpty());
            }
}

TEST_F(PhysicsTest, ContactNeedsATriggerAndReachesEveryComponentOfBothObjects) {
    struct Row {
        bool aTrigger, bTrigger;
        bool contact;
    };
    // A contact needs at least one trigger, on either side; two triggers still make a single
    // contact.
    const Row rows[] = {{true, false, true}, {false, true, true}, {true, true, true}, {false, false, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "triggers " << r.aTrigger << r.bTrigger);
        Physics2D::Reset();
        scene.Load([](Scene&) {});
        auto& a = Box("A", {0, 0});
        auto& b = Box("B", {0.5f, 0.5f});
        a.isTrigger = r.aTrigger;
        b.isTrigger = r.bTrigger;
        Record(a, "a1");
        Record(a, "a2");
        Record(b, "b1");
        if (r.contact) {
            // Both recorders on A hear of B. b1 hears too even when B is not a trigger, so
            // delivery does not depend on which side has the flag.
            EXPECT_THAT(StepContacts(), UnorderedElementsAre("a1<B", "a2<B", "b1<A"));
        } else {
            EXPECT_THAT(StepContacts(), IsEmpty());
        }
    }
}

TEST_F(PhysicsTest, ContactsWithSeveralCollidersAreEachReported) {
    // Four wide, so it spans x from -2 to 2: A and B lie inside, while C begins at 4.5.
    auto& trig = Trigger("T", {0, 0}, {4, 1});
    Record(trig, "t");
    Box("A", {-1, 0});
    Box("B", {1, 0});
    Box("C", {5, 0});
    // Only T has a recorder, so the sides of A and B do not appear in the log.
    EXPECT_THAT(StepContacts(), ElementsAre("t<A", "t<B"));  // in registration order
}

TEST_F(PhysicsTest, CallbacksMaySwitchOffCollidersStillWaitingForDelivery) {
    auto& trig = Trigger("T", {0, 0}, {4, 1});
    auto& a = Box("A", {-1, 0});
    auto& b = Box("B", {1, 0});
    Record(trig, "t");
    Record(a, "a");
    Record(b, "b");
    // Acts on T's side of the contact with A, the first one delivered, when T's contact with B is
    // already due in the same step.
    g_onContact = [&](Component& self, Collider2D& other) {
        if (&self.gameObject() == &trig.gameObject() && &other == &a) b.SetEnabled(false);
    };
    // B was switched off before its contact was delivered: no contact with it.
    EXPECT_THAT(StepContacts(), ElementsAre("t<A", "a<T"));
    g_onContact = nullptr;
    // B's contact was dropped and not merely delayed, so it comes as new once B is back. The
    // overlap with A went on throughout and stays silent.
    b.SetEnabled(true);
    EXPECT_THAT(StepContacts(), ElementsAre("t<B", "b<T"));
}

TEST_F(PhysicsTest, ATriggerSwitchingItselfOffStillLetsTheOtherSideHear) {
    // Disappears on its first contact, whatever it meets.
    auto& trig = Trigger("T", {0, 0}, {4, 1});
    Box("A", {-1, 0});
    Box("B", {1, 0});
    Record(trig, "t");
    // Looked up by name because the references from Box were not kept.
    Record(*scene.FindObject("A")->GetComponent<BoxCollider2D>(), "a");
    Record(*scene.FindObject("B")->GetComponent<BoxCollider2D>(), "b");
    g_onContact = [&](Component& self, Collider2D&) {
        if (&self.gameObject() == &trig.gameObject()) trig.gameObject().SetActive(false);
    };
    // T is off by the time A's side is due, yet that half is still delivered because the contact
    // had begun. T's contact with B had not, so neither half of it is sent.
    EXPECT_THAT(StepContacts(), ElementsAre("t<A", "a<T"));
    g_onContact = nullptr;
    trig.gameObject().SetActive(true);
    // Switching T off ended both overlaps, so A is reported again together with B.
    EXPECT_THAT(StepContacts(), UnorderedElementsAre("t<A", "a<T", "t<B", "b<T"));
}

TEST_F(PhysicsTest, CallbackThatFreesEveryObjectEndsDeliverySafely) {
    auto& trig = Trigger("T", {0, 0}, {4, 1});
    Record(trig, "t");
    Record(Box("A", {-1, 0}), "a");
    Record(Box("B", {1, 0}), "b");
    // Reloading the scene frees every object at once, the one being called included.
    g_onContact = [this](Component&, Collider2D&) { scene.Load([](Scene&) {}); };
    // After the first callback the waiting colliders no longer exist, so delivery has to stop
    // without touching them; even A's half of the same contact is not sent.
    EXPECT_THAT(StepContacts(), ElementsAre("t<A"));
    g_onContact = nullptr;
    EXPECT_THAT(StepContacts(), IsEmpty());
    // The freed colliders have also left the world, so a ray finds nothing where T used to be.
    EXPECT_FALSE(Physics2D::Raycast({0, 0}, {0, -1}));
}

TEST_F(PhysicsTest, ClonedColliderJoinsTheWorldOnItsOwn) {
    auto& trig = Trigger("T", {0, 0});
    Record(trig, "t");
    GameObject& copy = scene.Instantiate(trig.gameObject());
    copy.name = "copy";
    // Gives the copy a tag of its own, so its contacts can be told from those of the original.
    copy.GetComponent<Recorder>()->tag = "copy";
    // Moved before the first step, so the copy does not meet the original it was cloned on top of.
    copy.transform().SetPosition({5, 0, 0});
    Box("B", {5.5f, 0});
    // The copy is a trigger of its own at its own place; the original meets nothing.
    EXPECT_THAT(StepContacts(), ElementsAre("copy<B"));
    // x = 4.7 lies within the copy (4.5 to 5.5) but left of B, which begins at 5, so the hit can
    // only be the copy.
    EXPECT_EQ(Hit(Physics2D::Raycast({4.7f, 2}, {0, -1})), "copy");
    EXPECT_EQ(Hit(Physics2D::Raycast({0, 2}, {0, -1})), "T");
}

}  // namespace

// Contacts are found by a sweep along x, but reported in registration order whatever the boxes'
// places: here registered right to left, with one box far off the sweep's path.
TEST_F(PhysicsTest, ContactsComeInRegistrationOrderWhateverTheBoxesPlaces) {
    auto& c = Box("C", {8, 0});
    auto& far = Box("F", {4, 50});
    auto& b = Box("B", {4, 0});
    // Starts at x from 90 to 110, clear of the others, so that the first step is empty and all its
    // contacts begin together after the move.
    auto& wide = Trigger("W", {100, 0}, {20, 2});
    auto& a = Box("A", {0, 0});
    for (Collider2D* col : {&c, &far, &b, &wide, &a}) Record(*col, col->gameObject().name);
    EXPECT_THAT(StepContacts(), IsEmpty());
    // W now spans x from -6 to 14 and y from -1 to 1. It meets C, B and A; F lies within the same
    // x range but at y = 50, so it must drop out on y.
    Move(wide, {4, 0});
    // Contacts are ordered by their earlier registered box, and within a contact that box hears
    // first. A was registered after W, so W<A comes before A<W, the reverse of C's and B's.
    EXPECT_EQ(StepContacts(), (std::vector<std::string>{"C<W", "W<C", "B<W", "W<B", "W<A", "A<W"}));
    EXPECT_THAT(StepContacts(), IsEmpty());
}

// However many triggers there are (none, one, a few, many: the world pairs them in two ways),
// every overlapping pair with a trigger in it is reported once, in registration order.
TEST_F(PhysicsTest, EveryOverlapWithATriggerIsFoundWhateverTheirNumber) {
    for (int triggers : {0, 1, 3, 12}) {
        scene.Load([](Scene&) {});
        // A fixed seed for each count, so a failing layout comes back the same on the next run.
        uint32_t state = 7u + static_cast<uint32_t>(triggers);
        const auto next = [&state](int n) {
            // Unsigned arithmetic wraps by definition. The low 8 bits are dropped because in a
            // generator of this kind they repeat after short cycles.
            state = state * 1664525u + 1013904223u;
            return static_cast<float>((state >> 8) % static_cast<uint32_t>(n));
        };
        std::vector<BoxCollider2D*> boxes;
        for (int i = 0; i < 30; ++i) {
            const std::string name = "b" + std::to_string(i);
            // Braces evaluate their values left to right, which keeps the draws in a fixed order.
            // Positions are multiples of 0.5 and sizes whole numbers, so edges are exact in float
            // and boxes that just touch are judged without rounding.
            const Vec2 at{next(24) * 0.5f, next(8) * 0.5f}, size{1 + next(4), 1 + next(3)};
            // Triggers are the first even indexes: 3 gives b0, b2 and b4. They are thus mixed with
            // plain boxes in registration order, and the 15 even indexes are enough for 12.
            BoxCollider2D& b = i % 2 == 0 && i / 2 < triggers ? Trigger(name, at, size) : Box(name, at, size);
            Record(b, name);
            boxes.push_back(&b);
        }
        // The expected log comes from testing all 435 pairs directly, earlier box first. It uses
        // the colliders' own world boxes, so what is checked is the pairing and the order, not the
        // box geometry.
        std::vector<std::string> expected;
        for (size_t i = 0; i < boxes.size(); ++i)
            for (size_t j = i + 1; j < boxes.size(); ++j) {
                if (!boxes[i]->isTrigger && !boxes[j]->isTrigger) continue;
                if (!boxes[i]->worldBox().Overlaps(boxes[j]->worldBox())) continue;
                const std::string a = boxes[i]->gameObject().name, b = boxes[j]->gameObject().name;
                expected.push_back(a + "<" + b);
                expected.push_back(b + "<" + a);
            }
        // Guards against a layout without overlaps, where two empty lists would agree and prove
        // nothing.
        if (triggers > 0) {
            EXPECT_FALSE(expected.empty()) << triggers;
        }
        // Compares whole lists, so a missing, doubled or misplaced contact fails.
        EXPECT_EQ(StepContacts(), expected) << triggers << " triggers";
        EXPECT_THAT(StepContacts(), IsEmpty()) << triggers << " triggers";
    }
}
