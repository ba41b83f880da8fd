#pragma once
// The games service as the game reaches it: activation as the platform's social service, the
// default leaderboard of its leaderboard screen, sign-in and sign-out of the local player, score
// reports and the leaderboard screen. engine/services/LocalGamesService.h is the implementation that
// runs here.
//
// Completion handlers run later, on the main thread (from FullScreenOverlay::AdvanceAll in the
// game loop), never inside the call. A handler that refers to a scene object must hold it weakly
// (engine::Ref): the scene may have been reloaded by the time the answer comes.
#include <cstdint>
#include <functional>
#include <string_view>

namespace engine {

class GamesService {
public:
    using Completion = std::function<void(bool success)>;

    virtual ~GamesService() {
        if (Slots().main == this) Slots().main = nullptr;
        if (Slots().active == this) Slots().active = nullptr;
    }

    // Makes this service the platform's active social service (ActiveSocial()).
    virtual void Activate() = 0;
    // The leaderboard that the leaderboard screen opens on.
    virtual void SetDefaultLeaderboardForUI(std::string_view leaderboardId) = 0;
    // Signs the local player in without asking anything; `done` receives whether it worked.
    virtual void SignIn(Completion done) = 0;
    virtual void SignOut() = 0;
    // Reports `score` to the leaderboard `leaderboardId`; `done` receives whether it was taken.
    virtual void ReportScore(int64_t score, std::string_view leaderboardId, Completion done) = 0;
    // Shows the service's own leaderboard screen, on the default leaderboard.
    virtual void ShowLeaderboardUI() = 0;

    // The service the application installed at start-up (null until then). Not owned. Returns
    // the previous one.
    static GamesService* Main() { return Slots().main; }
    static GamesService* SetMain(GamesService* service) {
        GamesService* previous = Slots().main;
        Slots().main = service;
        return previous;
    }
    // The platform's active social service: the one last activated, null before any activation.
    static GamesService* ActiveSocial() { return Slots().active; }

protected:
    static void MakeActive(GamesService* service) { Slots().active = service; }

private:
    struct Registry {
        GamesService* main = nullptr;
        GamesService* active = nullptr;
    };
    static Registry& Slots() {
        static Registry registry;
        return registry;
    }
};

}  // namespace engine
