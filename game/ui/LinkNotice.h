#pragma once
// A short message over the screens when a link could not be opened (no store application on this
// device): shown at once, held, then faded out, on real time so that it also leaves a paused game.
// The log says why the link failed.
#include <string_view>

#include "engine/anim/Tween.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UIText.h"

namespace engine {
class Scene;
}

namespace hop {

class LinkNotice : public engine::Component {
    HS_COMPONENT(LinkNotice)
public:
    static constexpr float kHold = 2.0f;
    static constexpr float kFade = 0.5f;
    static constexpr std::string_view kStoreFailed = "THE STORE COULD NOT BE OPENED";

    engine::Ref<engine::CanvasGroup> group;
    engine::Ref<engine::UIText> text;

    void Show(std::string_view message);
    // Opens `url`; when nothing could open it, the scene's notice (if any) shows `message`.
    static bool Open(engine::Scene& scene, std::string_view url, std::string_view message);

    LinkNotice() = default;
    LinkNotice(const LinkNotice& o) : engine::Component(o), group(o.group), text(o.text) {}
    void RemapRefs(const engine::CloneMap& map) override;

private:
    engine::Tween fade_;
};

}  // namespace hop
