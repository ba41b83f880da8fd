#pragma once
// Turns the scene into the frame's draw list (engine/render/DrawList.h has the list and its
// order): the main camera's view of the world's renderers, the canvases' images and texts, then
// the outside services' overlays.
#include <cstdint>
#include <vector>

#include "engine/render/DrawList.h"
#include "engine/ui/Canvas.h"

namespace engine {

class Component;
class Scene;

class DrawListBuilder {
public:
    DrawListBuilder();

    // Fills `out` with the frame of `scene` on a target of `width` × `height` pixels, and the
    // overlays of the registered outside services above it.
    void Build(const Scene& scene, int width, int height, DrawList& out);

    // Every picture the scene's renderers and images refer to, active or not, in creation order
    // (a backend paints them ahead, so the first frames paint nothing).
    static void CollectPictures(const Scene& scene, std::vector<PictureUse>& out);

private:
    // One of the scene's renderers (Scene::drawn), with what it is and its sorting order.
    struct Renderer {
        enum Kind : uint8_t { kNone, kSprite, kMesh };
        Component* component;
        Kind kind;
        int order;
    };
    void BuildWorld(const Scene& scene, DrawList& out);
    void BuildUi(const Scene& scene, DrawList& out);
    void SortRenderers();

    // The scene's renderers in creation order, as of `keptVersion_` of `keptScene_`'s list.
    std::vector<Renderer> renderers_;
    const Scene* keptScene_ = nullptr;
    uint64_t keptVersion_ = 0;
    std::vector<uint32_t> drawOrder_;  // indices into renderers_, in drawing order
    static constexpr int kCountedOrders = 1024;
    std::vector<uint32_t> orderStarts_;  // SortRenderers' counts
    std::vector<Canvas*> canvases_;
    std::vector<UIDrawItem> ui_;
};

}  // namespace engine
