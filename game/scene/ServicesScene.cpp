#include "game/scene/SceneParts.h"
#include "game/services/AdManager.h"

namespace hop {

void BuildServices(engine::Scene& s) {
    // The orchestrator keeps itself across reloads (a reloaded scene's copy removes itself).
    engine::GameObject& o = s.CreateObject("AdManager");
    auto& ads = o.AddComponent<AdManager>();
    // Rewarded ads pay for the free-life and free-diamond offers; interstitials come on restart.
    // App-open, banner, native and rewarded-interstitial ads stay off: the screen has no room for
    // a banner, and an ad at launch drives new players away.
    ads.ShowRewardedAd = true;
    ads.ShowInterstitialAd = true;
    // At most one interstitial every three minutes and none in the first three: a player who
    // restarts quickly sees one every few runs, not after every fall.
    ads.MaxDeltaTimeSec = 180;
}

}  // namespace hop
