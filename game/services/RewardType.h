#pragma once
// The reward asked for with a rewarded ad; what each grants is the game-over screen's business.
namespace hop {

enum class RewardType { GetLife = 0, GetGems = 1 };

}  // namespace hop
