#include "game/scene/MainScene.h"

#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderers.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIImage.h"
#include "game/audio/SoundManager.h"
#include "game/player/FixeSpritePlayerSize.h"
#include "game/player/InputTouch.h"
#include "game/player/LandingFeedback.h"
#include "game/player/PlayerManager.h"
#include "game/player/RotateShadow.h"
#include "game/run/DiamondLogic.h"
#include "game/run/GameManager.h"
#include "game/run/PlatformLogic.h"
#include "game/scene/Art.h"
#include "game/scene/SceneParts.h"
#include "game/scene/Sounds.h"
#include "game/services/GamesSetup.h"
#include "game/ui/CanvasManager.h"
#include "game/ui/MaskIcon.h"
#include "game/world/CameraShake.h"
#include "game/world/ContinuousMove.h"
#include "game/world/MainCameraManager.h"
#include "game/world/SpikeColumn.h"

namespace hop {

namespace {

using engine::GameObject;
using engine::Scene;
using engine::Vec2;
using engine::Vec3;

// Drawing order: parallax shapes below 5, the spikes from 5 up (one per spike), then the path and
// the character on top.
constexpr int kPathOrder = 60;
constexpr int kCharacterOrder = 70;

engine::SpriteRenderer& AddSprite(GameObject& o, engine::SpriteRef s, int order, engine::Color c = engine::Color::White()) {
    auto& r = o.AddComponent<engine::SpriteRenderer>();
    r.sprite = std::move(s);
    r.sortingOrder = order;
    r.color = c;
    return r;
}

// The platform template: sprite, collider, diamond and the two score markers. Inactive, so it is
// never part of the path itself; the pool copies it.
GameObject& BuildPlatformTemplate(Scene& s) {
    GameObject& p = s.CreateObject("Platform");
    AddSprite(p, art::Platform(), kPathOrder);
    auto& box = p.AddComponent<engine::BoxCollider2D>();
    box.size = {2.0f, 1.0f};
    auto& logic = p.AddComponent<PlatformLogic>();

    GameObject& diamond = s.CreateObject("Diamond", &p);
    diamond.transform().SetLocalPosition({0, 1.0f, 0});
    AddSprite(diamond, art::Diamond(), kPathOrder + 2);
    logic.diamond = &diamond.AddComponent<DiamondLogic>();

    GameObject& best = s.CreateObject("BestScore", &p);
    best.transform().SetLocalPosition({0, 2.1f, 0});
    AddSprite(best, art::MarkerBest(), kPathOrder + 1);
    logic.bestScore = &best;

    GameObject& last = s.CreateObject("LastScore", &p);
    last.transform().SetLocalPosition({0, 2.1f, 0});
    AddSprite(last, art::MarkerLast(), kPathOrder + 1);
    logic.lastScore = &last;

    p.SetActive(false);
    return p;
}

GameObject& BuildPlayer(Scene& s) {
    GameObject& player = s.CreateObject("Player");
    player.transform().SetPosition({kPlayerStartX, kPlayerStartY, 0});
    // Rays ignore the character's own collider; the spikes' trigger still meets it.
    player.layer = engine::Physics2D::kIgnoreRaycastLayer;
    auto& box = player.AddComponent<engine::BoxCollider2D>();
    box.size = {0.9f, 0.9f};

    GameObject& shadow = s.CreateObject("Shadow", &player);
    shadow.transform().SetLocalPosition({0.12f, -0.12f, 0});
    auto& shadowSprite = AddSprite(shadow, art::Shadow(), kCharacterOrder - 1, {0, 0, 0, 0.25f});
    shadow.AddComponent<RotateShadow>().playerTransform = &player.transform();

    GameObject& body = s.CreateObject("Body", &player);
    auto& bodySprite = AddSprite(body, art::Body(), kCharacterOrder);

    GameObject& face = s.CreateObject("Face", &body);
    auto& faceRenderer = face.AddComponent<engine::MeshRenderer>();
    faceRenderer.size = {1, 1};
    faceRenderer.sortingOrder = kCharacterOrder + 1;

    GameObject& mask = s.CreateObject("Mask", &body);
    mask.transform().SetLocalScale({1.2f, 1.2f, 0});
    auto& maskSprite = AddSprite(mask, nullptr, kCharacterOrder + 2);

    auto& pm = player.AddComponent<PlayerManager>();
    pm.spriteTransform = &body.transform();
    pm.shadowTransform = &shadow.transform();
    pm.HeroRenderer = &faceRenderer;
    pm.mask = &maskSprite;
    pm.HeroSprite = art::FaceNormal();
    pm.SadSprite = art::FaceSad();
    pm.FallingSprite = art::FaceFalling();

    auto& fix = player.AddComponent<FixeSpritePlayerSize>();
    fix.sprite = &bodySprite;
    fix.shadow = &shadowSprite;

    // Dust and sparkles lie behind the path, so they never hide a platform or the character.
    auto particles = [&s](const char* name, engine::SpriteRef sprite, int capacity, uint64_t salt) -> engine::ParticleSystem& {
        auto& p = s.CreateObject(name).AddComponent<engine::ParticleSystem>();
        p.sprite = std::move(sprite);
        p.sortingOrder = kPathOrder - 1;
        p.capacity = capacity;
        p.salt = salt;
        return p;
    };
    auto& landing = player.AddComponent<LandingFeedback>();
    landing.body = &body.transform();
    landing.dust = &particles("Dust", art::Puff(), 24, 1);
    landing.sparkles = &particles("Sparkles", art::Sparkle(), 32, 2);
    return player;
}

void BuildSpikes(Scene& s) {
    // The wall's scale turns the row's local offsets (0.0163 apart, jiggling by a third of that)
    // into world units: spikes one unit apart that shake by a third of a unit.
    constexpr float kUnitsPerStep = 1.0f / 0.0163f;
    GameObject& wall = s.CreateObject("Spikes");
    wall.transform().SetPosition({-10, kPlayerStartY, 0});
    wall.transform().SetLocalScale({kUnitsPerStep, kUnitsPerStep, 1});
    wall.layer = engine::Physics2D::kIgnoreRaycastLayer;  // rays from the character never stop on it
    auto& trigger = wall.AddComponent<engine::BoxCollider2D>();
    trigger.isTrigger = true;
    trigger.size = {1.0f / kUnitsPerStep, 400.0f / kUnitsPerStep};  // a unit wide, taller than the widest view
    auto& move = wall.AddComponent<ContinuousMove>();

    // The row's local x runs up the screen.
    GameObject& row = s.CreateObject("Row", &wall);
    row.transform().SetLocalEulerAngles({0, 0, 90});
    GameObject& spike = s.CreateObject("Spike", &row);
    spike.transform().SetLocalScale({0.0163f, 0.0163f, 1});
    spike.transform().SetLocalEulerAngles({0, 0, -90});  // points right, at the character
    AddSprite(spike, art::Spike(), 5);

    move.spikes = &row.transform();
    move.spikeToClone = &spike.transform();
    // After the move, so the row is built when the column extends it.
    auto& column = wall.AddComponent<SpikeColumn>();
    column.strip = art::SpikeStrip();
    column.stripLength = art::kSpikeStripLength;
}

void BuildAudio(Scene& s) {
    GameObject& o = s.CreateObject("SoundManager");
    auto& music = o.AddComponent<engine::AudioSourceComponent>();
    music.source.SetName("music");
    music.source.SetLoop(true);
    music.source.SetVolume(0.6f);
    auto& fx = o.AddComponent<engine::AudioSourceComponent>();
    fx.source.SetName("fx");
    fx.source.SetVolume(0.9f);
    // With a clip assigned, every effect request stops (and so un-pauses) the source: the
    // game-over jingle is heard right after the game over pauses the audio.
    fx.source.SetClip(&sounds::Hop());
    auto& sm = o.AddComponent<SoundManager>();
    sm.music = &music;
    sm.fx = &fx;
    sm.musicGame = &sounds::Music();
    sm.musicGameOver = &sounds::GameOverJingle();
    sm.jumpFX = &sounds::Hop();
    sm.coinFX = &sounds::Diamond();
    sm.noFX = &sounds::Failure();
}

}  // namespace

void BuildMainScene(Scene& s) {
    GameObject& camera = s.CreateObject("Main Camera");
    camera.transform().SetPosition({kPlayerStartX, kPlayerStartY - 3.5f, -10});
    auto& cam = camera.AddComponent<engine::Camera>();
    cam.orthographicSize = 15;
    cam.usualSize = 15;
    cam.backgroundColor = engine::Color::Hex(0x2E4057);
    camera.AddComponent<MainCameraManager>().yDecal = -3.5f;
    camera.AddComponent<CameraShake>();

    s.CreateObject("InputTouch").AddComponent<InputTouch>();
    BuildAudio(s);
    BuildUi(s);
    BuildSpikes(s);
    BuildPlayer(s);
    BuildBackground(s);
    BuildServices(s);

    GameObject& tmpl = BuildPlatformTemplate(s);
    GameObject& gmObject = s.CreateObject("GameManager");
    auto& gm = gmObject.AddComponent<GameManager>();
    gm.obstacleRectanglePrefab = &tmpl.transform();
    gm.paralaxSpritePrefab = ParallaxTemplate(s);
    gm.leaderboardId = std::string(kLeaderboardId);
    // One slot below and left of the character: slot 0 is the platform it starts on.
    gm.lastPos = {kPlayerStartX - 3.0f, kPlayerStartY - 1.0f - 2.0f};
}

}  // namespace hop
