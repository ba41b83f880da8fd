#pragma once
// What a backend provides to show a frame: a rasteriser of the draw list (DrawList.h). The game
// loop builds the list from the scene and hands it over; the backend never sees the scene.
namespace engine {

class DrawList;

class RenderDevice {
public:
    virtual ~RenderDevice() = default;
    // Whether the coming frame is to be drawn at all; when not, no list is built for it (a loop
    // that runs several steps per shown frame draws only the last).
    virtual bool WantsFrame() const { return true; }
    // Draws the frame: items from the first to the last, each over what is already there.
    virtual void Draw(const DrawList& frame) = 0;
};

}  // namespace engine
