/*
 * Creates the scene's ColorManager object and hands it a list of six background colours; how they
 * are used is left to that component.
 */
#include "platform/Renderers.h"
#include "scene/SceneParts.h"
#include "world/ColorManager.h"

namespace hop {

void BuildBackground(engine::Scene& s) {
    auto& colors = s.CreateObject("ColorManager").AddComponent<ColorManager>();
    colors.colors = {engine::Color::Hex(0x2E4057), engine::Color::Hex(0x3B6E8F), engine::Color::Hex(0x5C4D7D),
                     engine::Color::Hex(0x2F6F5E), engine::Color::Hex(0x8A4F5D), engine::Color::Hex(0x3D5A80)};
}

}  // namespace hop
