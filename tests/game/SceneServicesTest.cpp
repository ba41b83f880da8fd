// The scene-service base: lazy, cached look-ups that go empty when their service dies.
#include <gtest/gtest.h>

#include "engine/scene/Scene.h"
#include "game/player/PlayerManager.h"
#include "game/run/GameManager.h"
#include "game/run/MonoBehaviorHelper.h"

namespace {

// Adds nothing of its own. It is a concrete component through which the tests can call the base's
// look-ups.
class Client : public hop::MonoBehaviorHelper {
    HS_COMPONENT(Client)
};

// Two clients in one scene, so that a test can compare what each finds through its own cache.
struct Fixture {
    engine::Scene scene;
    Client* a = nullptr;
    Client* b = nullptr;
    Fixture() {
        scene.Load([this](engine::Scene& s) {
            a = &s.CreateObject("a").AddComponent<Client>();
            b = &s.CreateObject("b").AddComponent<Client>();
        });
    }
};

}  // namespace

TEST(SceneServicesTest, PlayerTransformWaitsForAnActivePlayer) {
    Fixture f;
    engine::GameObject& player = f.scene.CreateObject("player");
    player.SetActive(false);
    player.AddComponent<hop::PlayerManager>();
    // This first read finds nothing, and the read after activation must still succeed, so an empty
    // result may not be kept as the answer.
    EXPECT_EQ(f.a->playerTransform(), nullptr) << "inactive services are not found";
    player.SetActive(true);
    EXPECT_EQ(f.a->playerTransform(), &player.transform());
    EXPECT_EQ(f.a->playerManager(), f.b->playerManager()) << "each client finds the same service";
}

TEST(SceneServicesTest, CamAndCamTransformAreCachedSeparately) {
    Fixture f;
    engine::GameObject& first = f.scene.CreateObject("first");
    first.AddComponent<engine::Camera>();
    // Fills the camTransform cache and leaves the one behind cam empty, which is the difference
    // the rest of the test depends on.
    EXPECT_EQ(f.a->camTransform(), &first.transform());
    // A second main camera created before the first one dies: the filled cache keeps the first,
    // while the empty `cam` cache finds the first too (creation order).
    engine::GameObject& second = f.scene.CreateObject("second");
    second.AddComponent<engine::Camera>();
    // The first camera is switched off and not destroyed. Its cached transform stays valid, while
    // a new search passes over it and reaches the second.
    first.SetActive(false);
    EXPECT_EQ(f.a->cam(), second.GetComponent<engine::Camera>()) << "cam searched on its own first read";
    EXPECT_EQ(f.a->camTransform(), &first.transform()) << "camTransform stayed cached";
}

TEST(SceneServicesTest, ACacheEmptiesWhenItsServiceDies) {
    Fixture f;
    engine::GameObject& one = f.scene.CreateObject("gm1");
    one.SetActive(false);
    auto& gm1 = one.AddComponent<hop::GameManager>();
    one.SetActive(true);
    EXPECT_EQ(f.a->gameManager(), &gm1);
    f.scene.Destroy(one);
    // There is no game loop in this fixture, so the end of the frame is run by hand after the
    // destroy.
    f.scene.EndFrame();
    EXPECT_EQ(f.a->gameManager(), nullptr);
    engine::GameObject& two = f.scene.CreateObject("gm2");
    auto& gm2 = two.AddComponent<hop::GameManager>();
    // The cache was emptied and then read as null; neither may stop a service created later from
    // being found.
    EXPECT_EQ(f.a->gameManager(), &gm2) << "the next read searches again";
}
