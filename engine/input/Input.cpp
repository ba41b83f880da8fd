/*
 * Keeps the screen size and the frame's touches in one place for the game to read. Read empties
 * the list before polling, so without a source there are no touches.
 */
#include "engine/input/Input.h"

namespace engine {
namespace {
int g_width = 1080, g_height = 1920;
std::vector<Touch>& Touches() {
    static std::vector<Touch> t = [] { std::vector<Touch> v; v.reserve(16); return v; }();
    return t;
}
}  // namespace

int Screen::width() { return g_width; }
int Screen::height() { return g_height; }
void Screen::SetSize(int w, int h) {
    // At least 1, so that callers can divide by the size.
    g_width = w > 0 ? w : 1;
    g_height = h > 0 ? h : 1;
}

int Input::touchCount() { return static_cast<int>(Touches().size()); }
const Touch& Input::GetTouch(int i) { return Touches().at(static_cast<size_t>(i)); }
const std::vector<Touch>& Input::touches() { return Touches(); }
void Input::Read(TouchSource* source, double now) {
    Touches().clear();
    if (source) source->Poll(now, Touches());
}
void Input::Clear() { Touches().clear(); }

}  // namespace engine
