#pragma once
// What a backend provides to show a frame: it walks the scene (cameras, renderers, canvases) and
// draws it. The headless backend draws nothing.
namespace engine {

class Scene;

class RenderDevice {
public:
    virtual ~RenderDevice() = default;
    virtual void Draw(const Scene& scene) = 0;
};

}  // namespace engine
