/*
 * Builds the canvas and, beneath it, a mask shop with one icon for each mask index. Names and
 * pictures come from the art functions by the same index.
 */
#include "platform/Canvas.h"
#include "platform/RectTransform.h"
#include "platform/UIImage.h"
#include "scene/Art.h"
#include "scene/SceneParts.h"
#include "ui/CanvasManager.h"
#include "ui/MaskIcon.h"

namespace hop {

using engine::GameObject;
using engine::Scene;

void BuildUi(Scene& s) {
    GameObject& root = s.CreateObject("Canvas");
    root.AddComponent<engine::Canvas>();
    root.AddComponent<CanvasManager>();

    // The shop's masks, first one free and meaning "no mask".
    GameObject& shop = s.CreateObject("MaskShop", &root);
    shop.AddComponent<engine::RectTransform>();
    for (int i = 0; i < art::kMaskCount; ++i) {
        GameObject& icon = s.CreateObject(art::MaskName(i), &shop);
        icon.AddComponent<engine::RectTransform>();
        auto& image = icon.AddComponent<engine::UIImage>();
        // Null for index 0, which has no picture.
        image.sprite = art::Mask(i);
        auto& mi = icon.AddComponent<MaskIcon>();
        mi.spriteMask = &image;
        // Each mask costs 150 more than the one before: index 1 is 100, 2 is 250, 7 is 1000.
        mi.price = i == 0 ? 0 : 100 + (i - 1) * 150;
    }
    // The shop starts hidden, icons included.
    shop.SetActive(false);
}

}  // namespace hop
