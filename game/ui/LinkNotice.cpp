/*
 * Puts a message on a canvas group at full opacity, then lets one tween hold it, fade it and
 * switch the object off; Open gets there only when the link was refused.
 */
#include "game/ui/LinkNotice.h"

#include "engine/base/Application.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace hop {

void LinkNotice::RemapRefs(const engine::CloneMap& map) {
    map.Remap(group);
    map.Remap(text);
}

void LinkNotice::Show(std::string_view message) {
    engine::CanvasGroup* g = group.get();
    if (!g) return;
    if (engine::UIText* t = text.get()) t->text.assign(message);
    g->gameObject().SetActive(true);
    g->alpha = 1;
    // An earlier message's tween must end here, or its completion would switch the object off
    // under the new text.
    fade_.Kill();
    // With kHold 2 and kFade 0.5 the object goes inactive 2.5 seconds after the latest Show.
    fade_ = engine::TweenManager::Main()
                .To<float>(g, g->AliveToken(), [g] { return g->alpha; }, [g](float a) { g->alpha = a; }, 0.0f, kFade)
                .SetDelay(kHold)
                .SetUpdate(true)
                .OnComplete([g] { g->gameObject().SetActive(false); });
}

bool LinkNotice::Open(engine::Scene& scene, std::string_view url, std::string_view message) {
    if (engine::Application::OpenURL(url)) return true;
    if (LinkNotice* notice = scene.FindFirstActive<LinkNotice>()) notice->Show(message);
    return false;
}

}  // namespace hop
