/*
 * Keeps a chain of background blends going: OnGameStart calls ChangeColor, and the end of each
 * blend calls BlendEnded, which saves the colour and calls ChangeColor again unless isGameOver is
 * set. Without a camera or a palette no blend starts.
 */
#include "game/world/ColorManager.h"

#include "engine/anim/TweenShortcuts.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/store/KeyValueStore.h"
#include "game/run/GameManager.h"
#include "game/run/PlayerPrefsX.h"

namespace hop {

void ColorManager::OnEnable() {
    GameManager::OnGameStart.Subscribe<&ColorManager::OnGameStart>(this);
    GameManager::OnGameOverStarted.Subscribe<&ColorManager::OnGameOverStarted>(this);
    Restore();
}

void ColorManager::OnDisable() {
    GameManager::OnGameStart.Unsubscribe<&ColorManager::OnGameStart>(this);
    GameManager::OnGameOverStarted.Unsubscribe<&ColorManager::OnGameOverStarted>(this);
}

void ColorManager::OnApplicationQuit() {
    if (auto* store = engine::KeyValueStore::Main()) store->Flush();
}

void ColorManager::Restore() {
    engine::Camera* c = cam();
    if (!c) return;
    if (colors.empty()) {
        engine::Log::Warning("ColorManager has an empty palette; the background keeps its colour");
        return;
    }
    // The first palette entry is the default passed for when no colour is stored.
    c->backgroundColor = PlayerPrefsX::GetColor("BACKGROUND_COLOR", colors[0]);
}

void ColorManager::OnGameStart() {
    isGameOver = false;
    ChangeColor();
}

void ColorManager::ChangeColor() {
    engine::Camera* c = cam();
    if (!c || colors.empty()) return;
    // The draw does not exclude the present colour, so a blend may show no change.
    const int index = engine::Random::Range(0, static_cast<int>(colors.size()));
    engine::DOBackgroundColor(*c, colors[static_cast<size_t>(index)], 3.0f)
        .SetEase(engine::Ease::Linear)
        .SetDelay(timeChangeColor)
        .OnComplete([this] { BlendEnded(); });
}

void ColorManager::BlendEnded() {
    // Saved before the game-over test, so the last blend of a run is stored too.
    if (engine::Camera* c = cam()) PlayerPrefsX::SetColor("BACKGROUND_COLOR", c->backgroundColor);
    if (!isGameOver) ChangeColor();
}

}  // namespace hop
