/*
 * Pays one diamond when the character is near in x and y, then deactivates itself so it pays once.
 */
#include "game/run/DiamondLogic.h"

#include "game/run/GameManager.h"

namespace hop {

void DiamondLogic::Update() {
    if (!p) p = playerTransform();
    if (!p) return;
    engine::Vec2 a = p->position().xy(), b = transform().position().xy();
    if (engine::Vec2::Distance(a, b) < 0.5f) {
        if (GameManager* gm = gameManager()) gm->AddDiamond(1);
        gameObject().SetActive(false);
    }
}

}  // namespace hop
