/*
 * Turns the run's point, diamond and game-over events into short effects: the score pops, a picked
 * diamond flies to its counter, a beaten best raises a banner and the end of a run flashes the
 * screen. Handlers compare each new value with the last one seen, which Start reads from the game
 * manager. Tweens carry most of the motion, while Update brings in interrupted flights and, after
 * the game over, sets the banner's alpha.
 */
#include "game/ui/HudFeedback.h"

#include "engine/anim/TweenShortcuts.h"
#include "engine/render/Renderers.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "game/run/GameManager.h"

namespace hop {

void HudFeedback::RemapRefs(const engine::CloneMap& map) {
    map.Remap(score);
    map.Remap(diamondCount);
    map.Remap(diamondIcon);
    for (auto& d : flyingDiamonds) map.Remap(d);
    map.Remap(banner);
    map.Remap(flash);
    map.Remap(bestText);
    map.Remap(shop);
    map.Remap(gameOver);
    map.Remap(canvas);
}

void HudFeedback::OnEnable() {
    GameManager::OnSetPoint.Subscribe<&HudFeedback::OnSetPoint>(this);
    GameManager::OnSetDiamond.Subscribe<&HudFeedback::OnSetDiamond>(this);
    GameManager::OnGameOverStarted.Subscribe<&HudFeedback::OnGameOverStarted>(this);
    GameManager::OnGameOverEnded.Subscribe<&HudFeedback::OnGameOverEnded>(this);
}

void HudFeedback::OnDisable() {
    GameManager::OnSetPoint.Unsubscribe<&HudFeedback::OnSetPoint>(this);
    GameManager::OnSetDiamond.Unsubscribe<&HudFeedback::OnSetDiamond>(this);
    GameManager::OnGameOverStarted.Unsubscribe<&HudFeedback::OnGameOverStarted>(this);
    GameManager::OnGameOverEnded.Unsubscribe<&HudFeedback::OnGameOverEnded>(this);
}

// The best score is read once here, so the mark to beat stays put while the run goes on. The last
// point and diamond count give the first events something real to be compared with.
void HudFeedback::Start() {
    GameManager* gm = gameManager();
    bestBefore_ = gm ? gm->GestBestScore() : 0;
    lastPoint_ = gm ? gm->GetPoint() : 0;
    lastDiamonds_ = gm ? gm->diamond() : 0;
    for (auto& d : flyingDiamonds)
        if (engine::UIImage* img = d.get()) img->color.a = 0;
    if (engine::CanvasGroup* b = banner.get()) b->alpha = 0;
    if (engine::UIImage* f = flash.get()) f->color.a = 0;
}

void HudFeedback::Update() {
    // A flight stopped before its end (a kill of its tween) still brings its diamond in.
    for (size_t i = 0; i < kFlyingDiamonds; ++i)
        if (flying_[i] && !flights_[i].IsActive()) Landed(i);
    engine::CanvasGroup* b = banner.get();
    if (b && bannerStays_) {
        // With the game-over screen, under the shop.
        const engine::CanvasGroup* s = shop.get();
        const engine::CanvasGroup* g = gameOver.get();
        const float screen = g && g->gameObject().activeInHierarchy() ? g->alpha : 0;
        // An inactive group counts as unseen whatever its alpha says. With the game-over screen at
        // 1 and the shop at 0.25, the banner gets 0.75.
        b->alpha = screen * (s && s->gameObject().activeInHierarchy() ? 1 - s->alpha : 1);
    }
}

// Grows the element at once, then eases it back to its size.
void HudFeedback::Pop(engine::Transform* t, engine::Tween& handle, float from) {
    if (!t) return;
    // The earlier pop must end first, or two tweens would write the same scale.
    handle.Kill();
    t->SetLocalScale({from, from, 1});
    handle = engine::DOScale(*t, engine::Vec3{1, 1, 1}, 0.25f).SetEase(engine::Ease::OutBack, 1.5f);
}

void HudFeedback::OnSetPoint(int point) {
    const bool scored = point > lastPoint_;
    lastPoint_ = point;
    if (!scored) return;
    Pop(score.get(), scorePop_, kScorePop);
    // With no earlier best there is nothing to beat, so no banner comes; beaten_ keeps it to one
    // per run.
    if (!beaten_ && bestBefore_ > 0 && point > bestBefore_) {
        beaten_ = true;
        ShowBanner();
    }
}

void HudFeedback::ShowBanner() {
    engine::CanvasGroup* g = banner.get();
    if (!g) return;
    bannerTween_.Kill();
    g->alpha = 1;
    bannerPop_.Kill();
    g->transform().SetLocalScale({0.3f, 0.3f, 1});
    bannerPop_ = engine::DOScale(g->transform(), engine::Vec3{1, 1, 1}, 0.25f);
    // Holds, then fades over the last quarter of its time.
    bannerTween_ = engine::TweenManager::Main()
                       .To<float>(g, g->AliveToken(), [g] { return g->alpha; }, [g](float a) { g->alpha = a; }, 0.0f,
                                  kBannerTime * 0.25f)
                       .SetDelay(kBannerTime * 0.75f)
                       .SetEase(engine::Ease::Linear);
}

void HudFeedback::OnSetDiamond(int diamonds) {
    // In 64 bits: a balance at the limit of int stays there (a pickup then changes nothing).
    const bool picked = static_cast<long long>(diamonds) == static_cast<long long>(lastDiamonds_) + 1;
    lastDiamonds_ = diamonds;
    // Only a rise of exactly one counts as a pickup: 41 to 42 sends a diamond, 41 to 341 does not.
    if (!picked) return;
    engine::Camera* c = cam();
    engine::Transform* player = playerTransform();
    engine::RectTransform* icon = diamondIcon.get();
    engine::Canvas* hud = canvas.get();
    const size_t i = nextDiamond_;
    engine::UIImage* img = flyingDiamonds[i].get();
    if (!c || !player || !icon || !hud || !img) return;
    // The flyers are used in turn, so when all are busy the next one is the one launched longest
    // ago.
    nextDiamond_ = (nextDiamond_ + 1) % kFlyingDiamonds;
    // Screen pixels divided by the scale factor give canvas units: at a factor of 2, pixel 600
    // becomes 300.
    const float unit = hud->scaleFactor();
    if (unit <= 0) return;
    // Canvas units from the bottom-left corner of the screen.
    from_[i] = c->WorldToScreenPoint(player->position()) * (1 / unit);
    to_[i] = icon->ScreenCenter() * (1 / unit);
    // A flyer taken over while still on its way lands its diamond first.
    if (flying_[i]) Landed(i);
    // Set after the landing above, which hides the image.
    img->color.a = 1;
    Fly(i, 0);
    flights_[i].Kill();
    flying_[i] = true;
    // Landed gives the matching Arrive. Until then a balance of 42 aims the counter at 41.
    if (CountingText* count = diamondCount.get()) count->Hold();
    flights_[i] = engine::DOVirtualFloat(0, 1, kFlightTime, [this, i](float k) { Fly(i, k); })
                      .SetEase(engine::Ease::InOutQuad)
                      .OnComplete([this, i] { Landed(i); });
}

void HudFeedback::Fly(size_t i, float k) {
    engine::UIImage* img = flyingDiamonds[i].get();
    if (!img) return;
    auto* r = img->gameObject().GetComponent<engine::RectTransform>();
    if (!r) return;
    // Along a shallow arc, shrinking a little toward the counter.
    const engine::Vec2 a = from_[i], b = to_[i];
    // The factor 4k(1 - k) is 0 at both ends and 1 halfway, so the arc rises 120 units at k = 0.5
    // and 90 at k = 0.25.
    const float lift = 120 * 4 * k * (1 - k);
    r->SetAnchoredPosition({a.x + (b.x - a.x) * k, a.y + (b.y - a.y) * k + lift});
    const float s = 1.3f - 0.3f * k;
    img->transform().SetLocalScale({s, s, 1});
}

// Reached from a flight's completion, from Update after a kill, or when the flyer is reused. The
// flying_ flag lets only the first of these reach the counter, so one Hold never gets two Arrives.
void HudFeedback::Landed(size_t i) {
    if (engine::UIImage* img = flyingDiamonds[i].get()) img->color.a = 0;
    if (!flying_[i]) return;
    flying_[i] = false;
    if (CountingText* count = diamondCount.get()) count->Arrive();
}

void HudFeedback::OnGameOverStarted() {
    engine::UIImage* f = flash.get();
    if (!f) return;
    flashTween_.Kill();
    f->color.a = kFlashAlpha;
    flashTween_ = engine::TweenManager::Main()
                      .To<float>(f, f->AliveToken(), [f] { return f->color.a; }, [f](float a) { f->color.a = a; }, 0.0f,
                                 kFlashTime)
                      .SetEase(engine::Ease::OutQuad);
}

void HudFeedback::OnGameOverEnded() {
    if (!beaten_) return;
    if (engine::UIText* t = bestText.get()) {
        // Only the hue changes; the text keeps its own alpha.
        t->color = {kBestHighlight.r, kBestHighlight.g, kBestHighlight.b, t->color.a};
        Pop(&t->transform(), bestPop_, 1.4f);
    }
    bannerTween_.Kill();
    ShowBanner();
    // ShowBanner has just set up its delayed fade. Ending it leaves Update as the only writer of
    // the banner's alpha once bannerStays_ is set, while the pop in scale plays on.
    bannerTween_.Kill();
    bannerStays_ = true;
}

}  // namespace hop
