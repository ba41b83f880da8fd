/*
 * Plays a recorded run again and notes one pose per frame into a path. The first Advance() starts
 * the session, each call steps it until the budget is spent, and End() takes it down once the
 * frames run out or a step reports the end. The session works on the clock and touches through
 * plain pointers, so those two must outlive it.
 */
#include "app/tools/GhostPathBuilder.h"

#include "engine/scene/Transform.h"
#include "game/player/PlayerManager.h"

namespace hop::app {

namespace {

// 0 when the key is missing or holds something other than an int.
int StoredMask(const ReplayHeader& header) {
    const auto it = header.store.find("MASK");
    if (it == header.store.end()) return 0;
    const int* mask = std::get_if<int>(&it->second);
    return mask ? *mask : 0;
}

}  // namespace

GhostPathBuilder::GhostPathBuilder(std::shared_ptr<const Replay> replay) : replay_(std::move(replay)) {
    path_ = std::make_shared<GhostPath>();
    if (!replay_) {
        // Done from the start with an empty path, so Advance() never touches the null replay.
        done_ = true;
        return;
    }
    path_->mask = StoredMask(replay_->header);
    path_->dt = replay_->header.dt;
}

GhostPathBuilder::~GhostPathBuilder() = default;

void GhostPathBuilder::Start() {
    // Reserved whole, so noting a pose never grows the list mid-play.
    path_->poses.reserve(replay_->frames);
    clock_ = std::make_unique<engine::FixedStepClock>(replay_->header.dt);
    touches_ = std::make_unique<ReplayTouchSource>(*replay_);
    SessionParts parts;
    parts.clock = clock_.get();
    parts.touches = touches_.get();
    session_ = std::make_unique<GameSession>(parts, ReplaySetup(*replay_));
    session_->PlayLookAways(&replay_->lookAways);
}

void GhostPathBuilder::Note() {
    if (!player_) player_ = session_->scene().FindFirstActive<PlayerManager>();
    // Begins from the last pose: a frame without a character repeats it, or notes a default pose
    // at the start, so index N stays frame N.
    GhostPose pose = path_->poses.empty() ? GhostPose{} : path_->poses.back();
    if (PlayerManager* pm = player_.get(); pm && pm->spriteTransform) {
        const engine::Transform& body = *pm->spriteTransform;
        const engine::Vec3 at = body.position();
        const engine::Vec3 scale = body.localScale();
        pose.x = at.x;
        pose.y = at.y;
        pose.angle = body.eulerAngles().z;
        pose.scaleX = scale.x;
        pose.scaleY = scale.y;
        pose.face = pm->state();
    }
    path_->poses.push_back(pose);
}

void GhostPathBuilder::End() {
    session_.reset();  // puts the engine's state back as it was before the builder
    touches_.reset();
    clock_.reset();
    player_.reset();
    done_ = true;
}

bool GhostPathBuilder::Advance(std::chrono::microseconds budget) {
    if (done_) return true;
    const auto until = std::chrono::steady_clock::now() + budget;
    if (!session_) Start();
    bool more = true;
    do {
        // The time is checked only between batches of 32, so a call can overrun its budget by a
        // batch. A run of 100 frames with a zero budget takes four calls: 32, 32, 32 and 4 frames.
        // A step that returns false is still counted and noted.
        for (int i = 0; i < 32 && played_ < replay_->frames && more; ++i) {
            more = session_->Step();
            ++played_;
            Note();
        }
    } while (played_ < replay_->frames && more && std::chrono::steady_clock::now() < until);
    if (played_ >= replay_->frames || !more) End();
    return done_;
}

void GhostPathBuilder::Finish() {
    while (!Advance(std::chrono::hours(1))) {
    }
}

}  // namespace hop::app
