/*
 * Replays a recorded run inside a session of its own and lays speed and Back controls over it.
 * Each Step reads the host's touches, tests new presses against the control boxes, then advances
 * the session by as many frames as the speed asks. The session draws through SomeFrames, which
 * skips the frames in between and scales the drawn one to the host's screen. The fit that Draw
 * stores is also what turns a host touch into recorded-screen coordinates, so picture and presses
 * share it. WatchRequests hands a checked replay from whichever thread asks to the host.
 */
#include "app/tools/WatchRun.h"

#include <algorithm>
#include <string>

#include "engine/base/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "game/run/GameManager.h"
#include "game/scene/Art.h"

namespace hop::app {

namespace {

using engine::Color;
using engine::GameObject;
using engine::Vec2;

// The alpha of 0.82 lets the run show faintly through the bar.
constexpr Color kBar{0.07f, 0.1f, 0.14f, 0.82f};
constexpr Color kIdle = Color::Hex(0x1D2A38);
constexpr Color kChosen = Color::Hex(0xF5B82E);
constexpr Color kBack = Color::Hex(0xE8566C);

// Both anchors sit at the same point, so sizeDelta is the box's full size and the parent's size
// never stretches it.
GameObject& Box(engine::Scene& s, std::string name, GameObject& parent, Vec2 pos, Vec2 size, Vec2 anchor) {
    GameObject& o = s.CreateObject(std::move(name), &parent);
    auto& r = o.AddComponent<engine::RectTransform>();
    r.SetAnchors(anchor, anchor);
    r.sizeDelta = size;
    r.SetAnchoredPosition(pos);
    return o;
}

engine::UIImage& Picture(GameObject& o, engine::SpriteRef sprite, Color color) {
    auto& image = o.AddComponent<engine::UIImage>();
    image.sprite = std::move(sprite);
    image.color = color;
    // The run's own touches never stop on the controls: they are the host's, found by their box.
    image.raycastTarget = false;
    return image;
}

// The text gets a box of its own, centred in the parent, and shrinks when it would not fit `size`.
engine::UIText& Label(engine::Scene& s, std::string name, GameObject& parent, Vec2 size, std::string text, int fontSize) {
    GameObject& o = Box(s, std::move(name), parent, {0, 0}, size, {0.5f, 0.5f});
    auto& t = o.AddComponent<engine::UIText>();
    t.text = std::move(text);
    t.fontSize = fontSize;
    t.color = Color::White();
    t.raycastTarget = false;
    t.shrinkToFit = true;
    return t;
}

}  // namespace

// Scales a copy of the list, since the session's own is const. Even when the sizes match, the fit
// is reset to identity, because ToRecorded would otherwise keep using the one from an earlier host
// size.
void WatchRun::SomeFrames::Draw(const engine::DrawList& frame) {
    if (frame.width == hostWidth && frame.height == hostHeight) {
        scale_ = 1, left_ = 0, top_ = 0;
        device->Draw(frame);
        return;
    }
    const float w = static_cast<float>(frame.width), h = static_cast<float>(frame.height);
    // The smaller ratio keeps the whole picture visible. A 1080x1920 run on a 1920x1080 host gets
    // min(1.78, 0.5625) = 0.5625, so it is 607.5 wide with left_ = 656.25 and top_ = 0.
    scale_ = std::min(static_cast<float>(hostWidth) / w, static_cast<float>(hostHeight) / h);
    left_ = (static_cast<float>(hostWidth) - w * scale_) * 0.5f;
    top_ = (static_cast<float>(hostHeight) - h * scale_) * 0.5f;
    auto fit = [this](engine::Rect r) {
        return engine::Rect{left_ + r.x * scale_, top_ + r.y * scale_, r.width * scale_, r.height * scale_};
    };
    fitted_.Clear(hostWidth, hostHeight);
    fitted_.clearColor = {0, 0, 0, 1};
    fitted_.canvasScale = frame.canvasScale * scale_;
    fitted_.worldScale = frame.worldScale * scale_;
    // The recorded screen's background first, so the margins stay black.
    engine::DrawItem backdrop;
    backdrop.layer = engine::DrawLayer::World;
    backdrop.rect = backdrop.clip = fit({0, 0, w, h});
    backdrop.clipped = true;
    backdrop.color = frame.clearColor;
    fitted_.Add(backdrop);
    for (const engine::DrawItem& item : frame.items()) {
        engine::DrawItem it = item;
        it.rect = fit(item.rect);
        // Pivot, font size and pixels per unit are lengths or densities, not places, so they take
        // the scale without the margin offset.
        it.pivot = item.pivot * scale_;
        it.fontPixels = item.fontPixels * scale_;
        it.pixelsPerUnit = item.pixelsPerUnit * scale_;
        it.clip = item.clipped ? fit(item.clip) : fit({0, 0, w, h});
        it.clipped = true;  // nothing of the run spills into the margins
        fitted_.Add(it);
    }
    device->Draw(fitted_);
}

// Inverts the fit of the last Draw. With the 1080x1920 run on a 1920x1080 host, (960, 540) becomes
// x = (960 - 656.25) / 0.5625 = 540 and y = 1920 - 960 = 960. A touch in a margin lands outside
// the recorded screen.
Vec2 WatchRun::SomeFrames::ToRecorded(Vec2 host) const {
    // From the bottom-left of the host to the top-left, through the fit, and back.
    const float fromTop = static_cast<float>(hostHeight) - host.y;
    const float x = (host.x - left_) / scale_, yTop = (fromTop - top_) / scale_;
    return {x, static_cast<float>(engine::Screen::height()) - yTop};
}

// `replay` must not be null: the clock and the recorded touches are built from it in the
// initialiser list, which works because replay_ is declared before them.
WatchRun::WatchRun(const SessionParts& host, int hostWidth, int hostHeight, engine::TouchSource& touches,
                   std::shared_ptr<const Replay> replay)
    : replay_(std::move(replay)), hostTouches_(touches), clock_(replay_->header.dt), recorded_(*replay_) {
    frames_.device = host.renderer;
    // At least one pixel each way, so scale_ stays above zero; ToRecorded divides by it.
    frames_.hostWidth = std::max(1, hostWidth);
    frames_.hostHeight = std::max(1, hostHeight);
    SessionParts parts;
    parts.clock = &clock_;
    parts.touches = &recorded_;
    parts.renderer = host.renderer ? &frames_ : nullptr;
    parts.audio = host.audio;
    // No store and no games file: both in memory, the player's progress is never touched.
    session_ = std::make_unique<GameSession>(parts, ReplaySetup(*replay_));
    // The session gets a pointer into the replay, which replay_ keeps alive for as long as the
    // session.
    session_->PlayLookAways(&replay_->lookAways);
    BuildControls(session_->scene());
    touches_.reserve(16);
}

// Members are destroyed in reverse order of declaration, so session_ goes before the clock, touch
// source and renderer it was given pointers to.
WatchRun::~WatchRun() = default;

void WatchRun::SetHostSize(int width, int height) {
    frames_.hostWidth = std::max(1, width);
    frames_.hostHeight = std::max(1, height);
}

void WatchRun::BuildControls(engine::Scene& s) {
    GameObject& root = s.CreateObject("WatchControls");
    auto& canvas = root.AddComponent<engine::Canvas>();
    canvas.referenceResolution = {1080, 1920};
    canvas.matchWidthOrHeight = 1;
    canvas.sortingOrder = 30;  // over every screen of the run
    // In the column every screen keeps to (about 840 units wide), so the narrowest phone shows it.
    GameObject& bar = Box(s, "WatchBar", root, {0, 120}, {820, 180}, {0.5f, 0});
    Picture(bar, art::PillButtonWide(), kBar);
    controls_.clear();
    GameObject& back = Box(s, "WatchBack", bar, {-235, 0}, {280, 140}, {0.5f, 0.5f});
    controls_.push_back({&back, &Picture(back, art::PillButton(), kBack), 0});
    Label(s, "WatchBackText", back, {240, 100}, "BACK", 58);
    // Centres at 30, 180 and 330 with a width of 136 leave 14 units between buttons. The last ends
    // at 398, inside the bar's half width of 410, and Back ends at -95, clear of the first.
    float x = 30;
    for (int speed : kSpeeds) {
        GameObject& b = Box(s, "WatchSpeed" + std::to_string(speed), bar, {x, 0}, {136, 136}, {0.5f, 0.5f});
        controls_.push_back({&b, &Picture(b, art::RoundButton(), kIdle), speed});
        Label(s, "WatchSpeedText" + std::to_string(speed), b, {110, 90}, std::to_string(speed) + "x", 52);
        x += 150;
    }
    GameObject& label = Box(s, "WatchLabel", root, {0, 300}, {700, 70}, {0.5f, 0});
    Label(s, "WatchLabelText", label, {700, 70}, "THE RUN IS OVER", 50);
    endLabel_ = &label;
    label.SetActive(false);
    // The run may load its scene again (a restart): the controls stay.
    s.DontDestroyOnLoad(root);
    ShowSpeed();
}

// Back has speed 0 and is passed over, so it keeps its own colour.
void WatchRun::ShowSpeed() {
    for (Control& c : controls_)
        if (c.speed && c.image) c.image->color = c.speed == speed_ ? kChosen : kIdle;
}

// A value outside kSpeeds, such as 0 or 3, changes nothing. That keeps speed_ at 1 or more, which
// Step's loop needs to advance at all.
void WatchRun::SetSpeed(int speed) {
    if (std::find(std::begin(kSpeeds), std::end(kSpeeds), speed) == std::end(kSpeeds)) return;
    speed_ = speed;
    ShowSpeed();
}

// Hit-tests in recorded-screen coordinates, where the controls are laid out. The first box that
// contains the point takes the touch.
void WatchRun::Touch(const engine::Touch& touch) {
    const Vec2 at = frames_.ToRecorded(touch.position);
    for (const Control& c : controls_) {
        GameObject* o = c.object.get();
        if (!o || !engine::RectTransform::ScreenRectOf(*o).Contains(at)) continue;
        if (c.speed) SetSpeed(c.speed);
        else Back();
        return;
    }
}

bool WatchRun::Step() {
    touches_.clear();
    hostTouches_.Poll(engine::Time::Main().realtimeSinceStartup(), touches_);
    // Only the start of a touch counts, so holding or dragging over a button does not press it
    // again.
    for (const engine::Touch& t : touches_)
        if (t.phase == engine::TouchPhase::Began) Touch(t);
    // Checked before any playing, so a press on Back ends the watch without another frame of the
    // run.
    if (back_ || quit_) return false;
    if (over()) {
        frames_.drawing = true;
        // The session is not stepped past the recording, but drawing again still shows a newly
        // chosen speed button.
        session_->loop().Draw();
        return true;
    }
    for (int i = 0; i < speed_ && !over(); ++i) {
        // At 4x only the fourth frame is drawn, unless the run ends sooner: with 10 frames and 8
        // played, the second pass is the last one and is drawn.
        frames_.drawing = i == speed_ - 1 || session_->steps() + 1 >= replay_->frames;
        const int loads = session_->scene().loadCount();
        if (!session_->Step()) {
            quit_ = true;
            break;
        }
        if (session_->scene().loadCount() != loads) {
            // The cached manager belonged to the old scene. If more frames follow, the next one
            // looks up the new scene's manager and the points follow that.
            game_.reset();  // the points stay the ones the reloading frame began from
            continue;
        }
        if (!game_) game_ = session_->scene().FindFirstActive<GameManager>();
        if (game_) points_ = game_->GetPoint();
    }
    frames_.drawing = true;
    // The activeSelf check makes this extra draw happen once; later calls take the early path
    // above.
    if (GameObject* label = endLabel_.get(); label && over() && !label->activeSelf()) {
        label->SetActive(true);  // said in the run's last picture
        session_->loop().Draw();
    }
    return !quit_;
}

// Parsing happens before the lock is taken, and refused bytes leave a run already waiting in
// place.
bool WatchRequests::Request(std::string_view bytes, std::string& error) {
    Replay replay;
    if (!ParseOutsideReplay(bytes, "the run's replay", replay, error)) return false;
    return Request(std::move(replay), error);
}

bool WatchRequests::Request(Replay replay, std::string& error) {
    if (!CheckOutsideReplayLength(replay, "the run's replay", error)) return false;
    auto run = std::make_shared<const Replay>(std::move(replay));
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the pointer changes hands under the lock. A newer request replaces one not yet taken.
    pending_ = std::move(run);
    return true;
}

std::shared_ptr<const Replay> WatchRequests::Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Moving out leaves pending_ null, so the same run is not handed over twice.
    return std::move(pending_);
}

}  // namespace hop::app
