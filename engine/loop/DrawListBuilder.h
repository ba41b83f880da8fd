#pragma once
// Turns the scene into the frame's draw list (engine/render/DrawList.h has the list and its
// order): the main camera's view of the world's renderers, the canvases' images and texts, then
// the outside services' overlays.
#include <vector>

#include "engine/render/DrawList.h"
#include "engine/ui/Canvas.h"

namespace engine {

class Scene;
class Transform;
struct Sprite;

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
    // A renderer on the target this frame, placed.
    struct WorldEntry {
        int order = 0;
        uint32_t sequence = 0;  // creation order among the scene's renderers
        const void* renderer = nullptr;
        const Sprite* sprite = nullptr;
        const Transform* transform = nullptr;
        Color color;
        Rect rect;
        Vec2 pivot;
        bool fx = false, fy = false;
    };
    // What the last frame drew, in creation order, with its orders: the key of `drawOrder_`.
    struct Drawn {
        const void* renderer;
        int order;
    };
    void BuildWorld(const Scene& scene, DrawList& out);
    void BuildUi(const Scene& scene, DrawList& out);

    std::vector<WorldEntry> world_;
    std::vector<Drawn> lastDrawn_;
    std::vector<uint32_t> drawOrder_;  // indices into world_, in drawing order
    std::vector<Canvas*> canvases_;
    std::vector<UIDrawItem> ui_;
};

}  // namespace engine
