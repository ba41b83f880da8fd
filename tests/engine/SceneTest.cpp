// Life cycle, hierarchy, weak references, cloning, searches and reloads of the scene model.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/scene/CloneMap.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace {

// Shared by all probes and the tests of this file. SetUp empties it for each test, and tests empty
// it again after their setup so that the lists they compare hold only the calls under test.
std::vector<std::string> g_calls;

class Probe : public Component {
    HS_COMPONENT(Probe)
public:
    // Read at the moment of each callback, so calls made before the tag is changed are logged as
    // "p".
    std::string tag = "p";
    void Awake() override { g_calls.push_back(tag + ".Awake"); }
    void OnEnable() override { g_calls.push_back(tag + ".OnEnable"); }
    void Start() override { g_calls.push_back(tag + ".Start"); }
    void Update() override { g_calls.push_back(tag + ".Update"); }
    void OnDisable() override { g_calls.push_back(tag + ".OnDisable"); }
    void OnDestroy() override { g_calls.push_back(tag + ".OnDestroy"); }
    void OnApplicationQuit() override { g_calls.push_back(tag + ".Quit"); }
};

class Holder : public Component {
    HS_COMPONENT(Holder)
public:
    Ref<GameObject> child;
    Ref<Probe> probe;
    Ref<GameObject> outside;
    // Cloning copies the refs as they are; this hook then lets the map swap those that point into
    // the template for their copies. A ref that is left out here would keep pointing at the
    // template's own objects.
    void RemapRefs(const CloneMap& m) override {
        m.Remap(child);
        m.Remap(probe);
        m.Remap(outside);
    }
};

// Adds nothing to Probe; it is there to show that a search for Probe also finds subclasses.
class Derived : public Probe {
    HS_COMPONENT(Derived)
};

// The phases of one frame in the order the tests rely on: Start runs before Update, and
// destruction and reloads happen last. The clock is not advanced, as nothing here depends on time.
void Frame(Scene& s) {
    s.RunPendingStarts();
    s.RunUpdates();
    s.RunRoutines();
    s.EndFrame();
}

// The tag is set after AddComponent has returned. Within a Load callback, Awake and OnEnable wait
// until the callback ends and so see the new tag; on an active object outside Load they run inside
// AddComponent and log "p".
Probe& AddProbe(GameObject& o, std::string tag) {
    auto& p = o.AddComponent<Probe>();
    p.tag = std::move(tag);
    return p;
}

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override { g_calls.clear(); }
    Scene scene;
};

}  // namespace

TEST_F(SceneTest, LoadRunsAwakeEnableThenStartBeforeFirstUpdate) {
    scene.Load([](Scene& s) {
        AddProbe(s.CreateObject("a"), "a");
        AddProbe(s.CreateObject("b"), "b");
    });
    // Awake and OnEnable run as a pair for each object in creation order, not all Awakes first.
    // Start is not part of loading.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable"}));
    g_calls.clear();
    Frame(scene);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Start", "b.Start", "a.Update", "b.Update"}));
    g_calls.clear();
    Frame(scene);
    // The second frame has no Start: it runs once per component.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Update", "b.Update"}));
}

TEST_F(SceneTest, InactiveObjectAwakesOnFirstActivationOnly) {
    GameObject* obj = nullptr;
    scene.Load([&](Scene& s) {
        obj = &s.CreateObject("late");
        AddProbe(*obj, "x");
        // Switched off while the scene is still being built, before any callback has run, so there
        // is no OnDisable either.
        obj->SetActive(false);
    });
    EXPECT_TRUE(g_calls.empty());
    Frame(scene);
    EXPECT_TRUE(g_calls.empty());
    obj->SetActive(true);
    obj->SetActive(false);
    // The second activation gives OnEnable alone, because Awake has already run.
    obj->SetActive(true);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"x.Awake", "x.OnEnable", "x.OnDisable", "x.OnEnable"}));
    g_calls.clear();
    Frame(scene);
    // Two activations before the frame still lead to a single Start.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"x.Start", "x.Update"}));
}

TEST_F(SceneTest, ParentDeactivationReachesActiveChildrenOnly) {
    GameObject *parent = nullptr, *child = nullptr, *off = nullptr;
    scene.Load([&](Scene& s) {
        parent = &s.CreateObject("parent");
        child = &s.CreateObject("child", parent);
        off = &s.CreateObject("off", parent);
        AddProbe(*child, "c");
        AddProbe(*off, "o");
        // Its own flag is off, so neither switching the parent off nor switching it on again may
        // call anything on it.
        off->SetActive(false);
    });
    g_calls.clear();
    parent->SetActive(false);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"c.OnDisable"}));
    // activeSelf is the object's own flag and survives the parent's change; activeInHierarchy also
    // depends on the parents above.
    EXPECT_TRUE(child->activeSelf());
    EXPECT_FALSE(child->activeInHierarchy());
    g_calls.clear();
    Frame(scene);
    EXPECT_TRUE(g_calls.empty()) << "no Update while the parent is inactive";
    parent->SetActive(true);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"c.OnEnable"}));
}

TEST_F(SceneTest, DestroyAtEndOfFrameEmptiesRefsAndRunsDisableThenDestroy) {
    GameObject* obj = nullptr;
    scene.Load([&](Scene& s) {
        obj = &s.CreateObject("doomed");
        s.CreateObject("kid", obj);
        AddProbe(*obj, "d");
    });
    // One ref each to the object, a component and its transform: all three must read as empty once
    // the object is gone, while the raw obj pointer would dangle.
    Ref<GameObject> ref(obj);
    Ref<Probe> pref(obj->GetComponent<Probe>());
    Ref<Transform> tref(&obj->transform());
    scene.Destroy(*obj);
    EXPECT_TRUE(ref) << "destruction waits for the end of the frame";
    g_calls.clear();
    scene.EndFrame();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"d.OnDisable", "d.OnDestroy"}));
    EXPECT_FALSE(ref);
    EXPECT_FALSE(pref);
    EXPECT_FALSE(tref);
    // The child goes with its parent. It has no probe, so it adds nothing to the call list.
    EXPECT_EQ(scene.FindObject("kid"), nullptr);
}

TEST_F(SceneTest, CloneCopiesChildrenComponentsAndRemapsInnerRefs) {
    GameObject *tmpl = nullptr, *outside = nullptr;
    scene.Load([&](Scene& s) {
        outside = &s.CreateObject("outside");
        tmpl = &s.CreateObject("template");
        GameObject& child = s.CreateObject("child", tmpl);
        child.transform().SetLocalPosition({1, 2, 0});
        auto& p = AddProbe(child, "tp");
        auto& h = tmpl->AddComponent<Holder>();
        h.child = &child;
        h.probe = &p;
        h.outside = outside;
        // The template is never active, so its own probe logs nothing and the calls seen at the
        // end can only come from the copy.
        tmpl->SetActive(false);
    });
    g_calls.clear();
    GameObject& parent = scene.CreateObject("parent");
    parent.transform().SetPosition({10, 0, 0});
    GameObject& copy = scene.Instantiate(*tmpl, &parent);
    EXPECT_FALSE(copy.activeSelf()) << "an inactive template gives an inactive copy";
    EXPECT_TRUE(g_calls.empty()) << "no Awake for an inactive copy";
    auto* h = copy.GetComponent<Holder>();
    ASSERT_NE(h, nullptr);
    GameObject* copiedChild = copy.FindChild("child");
    ASSERT_NE(copiedChild, nullptr);
    // The ref must lead to the copy's child, not to the template's, which has the same name.
    EXPECT_EQ(h->child.get(), copiedChild);
    EXPECT_EQ(h->probe.get(), copiedChild->GetComponent<Probe>());
    EXPECT_EQ(h->outside.get(), outside) << "refs outside the template stay shared";
    EXPECT_EQ(copiedChild->GetComponent<Probe>()->tag, "tp") << "settings are copied";
    EXPECT_EQ(copy.transform().parent(), &parent.transform());
    // Parent at (10, 0, 0), copied root at its local origin, child at (1, 2, 0): the sum is (11,
    // 2, 0).
    EXPECT_EQ(copiedChild->transform().position(), (Vec3{11, 2, 0}));
    // Activating the root of the copy reaches the copied child, whose probe now gets the Awake
    // held back so far.
    copy.SetActive(true);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"tp.Awake", "tp.OnEnable"}));
}

TEST_F(SceneTest, CloneOfActiveTemplateAwakesAtOnce) {
    GameObject* tmpl = nullptr;
    scene.Load([&](Scene& s) { AddProbe(*(tmpl = &s.CreateObject("t")), "t"); });
    g_calls.clear();
    scene.Instantiate(*tmpl);
    // Only the copy's calls are listed, since the template's own were cleared above. They carry
    // "t", so the settings are copied before Awake runs.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"t.Awake", "t.OnEnable"}));
}

TEST_F(SceneTest, SearchesSeeActiveObjectsInCreationOrderAndDerivedTypes) {
    GameObject *a = nullptr, *root = nullptr;
    scene.Load([&](Scene& s) {
        a = &s.CreateObject("a");
        a->AddComponent<Derived>();
        s.CreateObject("b").AddComponent<Probe>();
        root = &s.CreateObject("root");
        s.CreateObject("on", root).AddComponent<Probe>();
        s.CreateObject("off", root).AddComponent<Probe>();
        root->FindChild("off")->SetActive(false);
    });
    // The Derived on "a" was created first, and it counts as a Probe.
    EXPECT_EQ(scene.FindFirstActive<Probe>(), a->GetComponent<Derived>());
    a->SetActive(false);
    // With "a" inactive the search passes over it and the next in creation order is found.
    EXPECT_EQ(&scene.FindFirstActive<Probe>()->gameObject(), scene.FindObject("b"));
    std::vector<Probe*> found;
    // False leaves out inactive children, so only "on" is found; true below takes in "off" as
    // well.
    root->GetComponentsInChildren(found, false);
    EXPECT_EQ(found.size(), 1u);
    found.clear();
    root->GetComponentsInChildren(found, true);
    EXPECT_EQ(found.size(), 2u);
    // Results follow the order of the children, so "off" comes second.
    EXPECT_EQ(&found[1]->gameObject(), root->FindChild("off"));
}

TEST_F(SceneTest, ReloadBetweenFramesRebuildsAndKeepsSurvivors) {
    int builds = 0;
    // The scene keeps this function and runs it again on reload, so builds must outlive the
    // reload, and the branch below must run only once or a second keeper would appear.
    scene.Load([&](Scene& s) {
        ++builds;
        AddProbe(s.CreateObject("level"), "l");
        if (builds == 1) {
            auto& keep = s.CreateObject("keeper");
            AddProbe(keep, "k");
            s.DontDestroyOnLoad(keep);
        }
    });
    Ref<GameObject> level(scene.FindObject("level"));
    Ref<GameObject> keeper(scene.FindObject("keeper"));
    Frame(scene);
    g_calls.clear();
    scene.RequestReload();
    EXPECT_TRUE(level) << "reload waits for the end of the frame";
    scene.EndFrame();
    EXPECT_EQ(builds, 2);
    EXPECT_FALSE(level);
    EXPECT_TRUE(keeper);
    // The old level is torn down completely before the new one wakes. No line begins with "k": the
    // survivor is neither disabled nor woken again.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"l.OnDisable", "l.OnDestroy", "l.Awake", "l.OnEnable"}));
    // The first load counts too.
    EXPECT_EQ(scene.loadCount(), 2);
}

TEST_F(SceneTest, QuitRunsQuitStepThenUnloads) {
    scene.Load([](Scene& s) { AddProbe(s.CreateObject("q"), "q"); });
    g_calls.clear();
    scene.Quit();
    // The quit step comes while the component is still enabled; the usual disable and destroy
    // follow.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"q.Quit", "q.OnDisable", "q.OnDestroy"}));
}

TEST_F(SceneTest, ReparentingKeepsWorldOrLocalPlacement) {
    scene.Load([](Scene&) {});
    GameObject& p = scene.CreateObject("p");
    p.transform().SetPosition({5, 5, 0});
    p.transform().SetLocalScale({2, 2, 1});
    p.transform().SetEulerAngles({0, 0, 90});
    GameObject& c = scene.CreateObject("c");
    c.transform().SetPosition({1, 0, 0});
    // True keeps the world placement: the local values are worked out anew against a parent that
    // is moved, doubled in size and turned, and the object stays at (1, 0).
    c.transform().SetParent(&p.transform(), true);
    EXPECT_NEAR(c.transform().position().x, 1, 1e-5);
    EXPECT_NEAR(c.transform().position().y, 0, 1e-5);
    GameObject& d = scene.CreateObject("d");
    d.transform().SetLocalPosition({1, 0, 0});
    // False keeps the local values, so the object jumps to where the new parent puts them.
    d.transform().SetParent(&p.transform(), false);
    // (1,0) scaled by 2 and turned 90 degrees, from (5,5).
    EXPECT_NEAR(d.transform().position().x, 5, 1e-5);
    EXPECT_NEAR(d.transform().position().y, 7, 1e-5);
    // The object has no turn of its own, so it reports the parent's 90 degrees.
    EXPECT_NEAR(d.transform().eulerAngles().z, 90, 1e-3);
}

// The update pass walks a kept list: edits made by an Update (switching components off and on,
// recycling an object, creating one) must land exactly as a walk of every object would see them.
TEST_F(SceneTest, UpdatePassSeesChangesMadeDuringIt) {
    scene.Load([](Scene&) {});
    Probe& a = AddProbe(scene.CreateObject("a"), "a");
    Probe& b = AddProbe(scene.CreateObject("b"), "b");
    Probe& c = AddProbe(scene.CreateObject("c"), "c");
    Probe& d = AddProbe(scene.CreateObject("d"), "d");
    scene.CreateObject("plain").AddComponent<Holder>();  // no Update of its own
    // A whole frame first, so that the four probes have had their Start and only their Updates
    // matter from here on.
    Frame(scene);
    // Switched off after its Start, so that the editor can bring it back in the middle of a pass
    // without another Start being due.
    d.SetEnabled(false);
    g_calls.clear();

    // A component whose Update changes the list that is being walked. It touches only objects that
    // come after it in the pass: b, c, d and a new one.
    struct Editor : Component {
        HS_COMPONENT(Editor)
    public:
        Probe *b = nullptr, *c = nullptr, *d = nullptr;
        void Update() override {
            c->SetEnabled(false);             // later in the pass: skipped
            d->SetEnabled(true);              // later, started before: runs this pass
            b->gameObject().SetActive(false);  // recycled within the pass: runs once
            b->gameObject().SetActive(true);
            AddProbe(scene().CreateObject("e"), "e");  // new: waits for the next frame
        }
    };
    // On a's object, after its probe: runs between a and b.
    auto& editor = a.gameObject().AddComponent<Editor>();
    editor.b = &b;
    editor.c = &c;
    editor.d = &d;
    // Gives the editor its Start, without which it would not take part in the pass. The phases are
    // called one by one here to look at the update pass alone.
    scene.RunPendingStarts();
    g_calls.clear();
    scene.RunUpdates();
    // Otherwise the next frame would repeat the edits and create a second "e".
    editor.SetEnabled(false);
    // (The new probe is tagged after its Awake and OnEnable ran.)
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Update", "c.OnDisable", "d.OnEnable", "b.OnDisable", "b.OnEnable",
                                                 "p.Awake", "p.OnEnable", "b.Update", "d.Update"}));
    g_calls.clear();
    Frame(scene);
    // The new object gets its Start first and its Update last, as it was created last. Disabled c
    // stays silent.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"e.Start", "a.Update", "b.Update", "d.Update", "e.Update"}));
}

// The short cut for parents that neither turn nor scale gives the bits of the full formulas
// (position + rotation turning the scaled point, and back), -0, infinities and NaN included.
TEST_F(SceneTest, PointsThroughAPlainParentMatchTheFullFormulasToTheBit) {
    scene.Load([](Scene&) {});
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    GameObject& plain = scene.CreateObject("plain");
    GameObject& turned = scene.CreateObject("turned");
    GameObject& scaled = scene.CreateObject("scaled");
    // Its turn of -30 cancels the parent's 30, but it still inherits the scale of 2 in x, so it is
    // not a plain case in every respect.
    GameObject& plainChild = scene.CreateObject("plainChild", &turned);  // turned back
    scaled.transform().SetLocalScale({1, 0.5f, 1});
    turned.transform().SetLocalEulerAngles({0, 0, 30});
    turned.transform().SetLocalScale({2, 1, 1});
    plainChild.transform().SetLocalEulerAngles({0, 0, -30});
    // Compares bit patterns because float comparison would hide what is tested: -0 equals 0, and
    // NaN does not equal itself.
    const auto bitsOf = [](Vec3 v) {
        return std::array<uint32_t, 3>{engine::FloatBits(v.x), engine::FloatBits(v.y), engine::FloatBits(v.z)};
    };
    // Each pair of these is used as x and y: both zeros, an ordinary number, a subnormal one,
    // infinity and NaN. A short cut that skips adding 0 or multiplying by 1 could differ on the
    // special ones.
    const float values[] = {0.0f, -0.0f, 2.5f, -1e-40f, inf, nan};
    for (const Vec3 at : {Vec3{0, 0, 0}, Vec3{-0.0f, 3, 0}, Vec3{1.5f, -2, 4}})
        for (GameObject* o : {&plain, &scaled, &turned, &plainChild}) {
            // Moving "turned" also moves "plainChild" below it, so the child is checked against a
            // parent that has itself been placed anew.
            o->transform().SetLocalPosition(at);
            const Transform& t = o->transform();
            for (float a : values)
                for (float b : values) {
                    const Vec3 p{a, b, -0.0f};
                    // Scale first, then turn, then shift. The way back below undoes these steps in
                    // reverse order; another order would give other points as soon as a scale
                    // differs between axes.
                    const Vec3 forward = t.position() + t.rotation().Rotate(p.Scaled(t.lossyScale()));
                    const Vec3 back = t.rotation().Inverse().Rotate(p - t.position()).Divided(t.lossyScale());
                    EXPECT_EQ(bitsOf(t.TransformPoint(p)), bitsOf(forward)) << o->name << " " << a << "," << b;
                    EXPECT_EQ(bitsOf(t.InverseTransformPoint(p)), bitsOf(back)) << o->name << " " << a << "," << b;
                }
        }
}

// A move keeps the world rotations and scales below it and the offsets of the children from
// their parent: whatever mixes of moves, turns, scales and new parents follow, every object reports
// the bits the full formulas give from its locals and its parent's world placement.
TEST_F(SceneTest, WhatAMoveKeepsFollowsEveryLaterTurnScaleAndParent) {
    scene.Load([](Scene&) {});
    GameObject& top = scene.CreateObject("top");
    GameObject& row = scene.CreateObject("row", &top);
    GameObject& a = scene.CreateObject("a", &row);
    GameObject& b = scene.CreateObject("b", &a);
    GameObject& other = scene.CreateObject("other");
    row.transform().SetLocalEulerAngles({0, 0, 90});
    // 61.3 has no exact float form, so products with it are rounded, and a result reached by
    // another order of operations can show up in the bits.
    row.transform().SetLocalScale({61.3f, 61.3f, 1});
    a.transform().SetLocalPosition({0.25f, -1.5f, 0});
    a.transform().SetLocalEulerAngles({0, 0, 12});
    b.transform().SetLocalPosition({0.5f, 0.125f, 0});
    other.transform().SetLocalEulerAngles({0, 0, -40});
    other.transform().SetLocalScale({0.5f, 2, 1});

    struct World {
        Vec3 p, s;
        Quat q;
    };
    // The full formulas, from the root down.
    std::function<World(const Transform&)> expected = [&](const Transform& t) {
        // A root's world placement is its local one, taken over without arithmetic or normalizing,
        // which would otherwise change bits.
        if (!t.parent()) return World{t.localPosition(), t.localScale(), t.localRotation()};
        const World up = expected(*t.parent());
        // The local position is scaled and turned by the parent's world values, then shifted;
        // scales multiply per axis, and the rotation is normalized at every level below the root.
        // These steps must match the engine's exactly, or the bits differ.
        return World{up.p + up.q.Rotate(t.localPosition().Scaled(up.s)), up.s.Scaled(t.localScale()),
                     (up.q * t.localRotation()).Normalized()};
    };
    const auto bits = [](Vec3 p, Quat q, Vec3 s) {
        // Ten values: three for position, four for rotation, three for scale.
        std::array<uint32_t, 10> out{};
        const float f[] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w, s.x, s.y, s.z};
        for (size_t i = 0; i < out.size(); ++i) out[i] = FloatBits(f[i]);
        return out;
    };
    // The steps build on each other: each one changes the state the previous ones left, so moves
    // are tried both before and after turns, scales and changes of parent. Reordering them changes
    // which mixes are covered.
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"top moves", [&] { top.transform().SetLocalPosition({3, 1, 0}); }},
        {"top moves again", [&] { top.transform().SetPosition({-7.5f, 2, 0}); }},
        {"row moves", [&] { row.transform().SetLocalPosition({0, 4, 0}); }},
        {"top turns", [&] { top.transform().SetLocalEulerAngles({0, 0, 30}); }},
        {"top moves after the turn", [&] { top.transform().SetLocalPosition({1, 1, 0}); }},
        {"row scales", [&] { row.transform().SetLocalScale({2, 3, 1}); }},
        {"a moves in the row", [&] { a.transform().SetLocalPosition({-0.5f, 2, 0}); }},
        {"a is placed in the world", [&] { a.transform().SetPosition({10, -3, 0}); }},
        {"b turns", [&] { b.transform().SetRotation(Quat::Euler(0, 0, 45)); }},
        {"a moves under another parent", [&] { a.transform().SetParent(&other.transform(), false); }},
        {"the other parent moves", [&] { other.transform().SetLocalPosition({0, -2, 0}); }},
        {"the other parent scales", [&] { other.transform().SetLocalScale({1, 1, 1}); }},
        {"a goes back, keeping its world placement", [&] { a.transform().SetParent(&row.transform(), true); }},
        {"top moves last", [&] { top.transform().SetLocalPosition({0, 0, 0}); }},
    };
    for (const auto& [what, step] : steps) {
        step();
        for (int read = 0; read < 2; ++read)  // worked out, then kept
            for (GameObject* o : {&top, &row, &a, &b, &other}) {
                const Transform& t = o->transform();
                const World w = expected(t);
                EXPECT_EQ(bits(t.position(), t.rotation(), t.lossyScale()), bits(w.p, w.q, w.s)) << what << ": " << o->name;
            }
    }
}

// World placement and activity are kept, not worked out per read: every change above an object
// must reach what it reports.
TEST_F(SceneTest, KeptWorldPlacementAndActivityFollowEveryChangeAbove) {
    scene.Load([](Scene&) {});
    GameObject& top = scene.CreateObject("top");
    GameObject& mid = scene.CreateObject("mid", &top);
    GameObject& leaf = scene.CreateObject("leaf", &mid);
    GameObject& other = scene.CreateObject("other");
    leaf.transform().SetLocalPosition({1, 0, 0});
    other.transform().SetLocalPosition({0, 10, 0});
    auto at = [&] { return leaf.transform().position(); };
    EXPECT_NEAR(at().x, 1, 1e-6);  // read once, so the next reads come from the kept values

    top.transform().SetLocalPosition({5, 0, 0});
    EXPECT_NEAR(at().x, 6, 1e-5);
    mid.transform().SetLocalScale({3, 3, 1});
    // Top at 5, leaf offset 1 scaled by 3: 5 + 3 = 8.
    EXPECT_NEAR(at().x, 8, 1e-5);
    top.transform().SetLocalEulerAngles({0, 0, 90});  // (3, 0) turned a quarter: (0, 3)
    EXPECT_NEAR(at().x, 5, 1e-5);
    EXPECT_NEAR(at().y, 3, 1e-5);
    EXPECT_NEAR(leaf.transform().eulerAngles().z, 90, 1e-3);
    mid.transform().SetParent(&other.transform(), false);  // keeps its local placement
    // The middle object now sits on "other" at (0, 10), still with scale 3, so the leaf is at (3,
    // 10). The quarter turn belonged to "top" and is gone.
    EXPECT_NEAR(at().x, 3, 1e-5);
    EXPECT_NEAR(at().y, 10, 1e-5);
    EXPECT_NEAR(leaf.transform().eulerAngles().z, 0, 1e-3);

    EXPECT_TRUE(leaf.activeInHierarchy());
    other.SetActive(false);
    EXPECT_FALSE(leaf.activeInHierarchy());
    // Moves the branch from an inactive parent to an active one, so the leaf must become active
    // without any SetActive call of its own.
    mid.transform().SetParent(&top.transform(), true);
    EXPECT_TRUE(leaf.activeInHierarchy());
    EXPECT_NEAR(at().x, 3, 1e-5);  // world placement kept across the move
    EXPECT_NEAR(at().y, 10, 1e-5);
    top.SetActive(false);
    EXPECT_FALSE(mid.activeInHierarchy());
    EXPECT_FALSE(leaf.activeInHierarchy());
    GameObject& late = scene.CreateObject("late", &leaf);
    // An object created below an inactive branch must start with the right kept state, not only
    // follow later changes.
    EXPECT_FALSE(late.activeInHierarchy());
    // The copy has its own flag on, like "mid", but lies under the inactive "other". Its child 0
    // is the copied leaf, and that one's child 0 is the copy of "late".
    GameObject& copy = scene.Instantiate(mid, &other);
    EXPECT_FALSE(copy.transform().GetChild(0)->gameObject().activeInHierarchy());
    other.SetActive(true);
    EXPECT_TRUE(copy.transform().GetChild(0)->gameObject().activeInHierarchy());
    // The change has to pass through two copied levels, not just to the direct children.
    EXPECT_TRUE(copy.transform().GetChild(0)->GetChild(0)->gameObject().activeInHierarchy());
}
