// The interface: the HUD, the instruction, game-over, mask-shop, pause and rate screens on one
// canvas, and the screen wipe on a canvas of its own above everything.
//
// Layout: the main canvas keeps its whole 1080 x 1920 reference in view: it scales with the
// height on 9:16 screens and wider, with the width on taller phones (which gain height, not lose
// width); what matters sits in a central column about 880 units wide, and the HUD corners follow
// the screen's edges.
#include <string>
#include <vector>

#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "game/audio/MusicButton.h"
#include "game/audio/SoundButton.h"
#include "game/run/GameManager.h"
#include "game/scene/Art.h"
#include "game/scene/SceneParts.h"
#include "game/ui/AnimButtonHierarchy.h"
#include "game/ui/AnimationScore.h"
#include "game/ui/AnimationTextTuto.h"
#include "game/ui/AnimationTransition.h"
#include "game/ui/AnimationTransitionManager.h"
#include "game/ui/ButtonAnimation.h"
#include "game/ui/CanvasManager.h"
#include "game/ui/CountingText.h"
#include "game/ui/DailyClimbButton.h"
#include "game/ui/HudFeedback.h"
#include "game/ui/LinkNotice.h"
#include "game/ui/MaskEntryLook.h"
#include "game/ui/MaskIcon.h"
#include "game/ui/OfferGrid.h"
#include "game/ui/OfferLook.h"
#include "game/ui/PauseButtonVisibility.h"
#include "game/ui/PauseMenu.h"
#include "game/ui/RateUsManager.h"
#include "game/ui/SelectMaskLogic.h"

namespace hop {

namespace {

using engine::Color;
using engine::GameObject;
using engine::Scene;
using engine::Vec2;

// White texts sit on colours dark enough for 4.5:1; on the yellow, texts are dark.
namespace palette {
constexpr Color kText = Color::Hex(0xFFFFFF);
constexpr Color kShadowText = Color::Hex(0xFFE9A8);
constexpr Color kGreen = Color::Hex(0x1E8352);
constexpr Color kBlue = Color::Hex(0x2678B8);
constexpr Color kPurple = Color::Hex(0x8B59D1);
constexpr Color kYellow = Color::Hex(0xF5B82E);
constexpr Color kPink = Color::Hex(0xC2485A);
constexpr Color kTeal = Color::Hex(0x1FA5A5);
constexpr Color kCard = Color::Hex(0xF4F1EA);
constexpr Color kDarkText = Color::Hex(0x26323F);
constexpr Color kPanel = Color::Hex(0x1D2A38);
// Dark enough that the palest text over it keeps 4.5:1 over anything of the world, white included.
constexpr Color kDim{0, 0, 0, 0.62f};
constexpr Color kHintPlate{0.114f, 0.165f, 0.22f, 0.85f};  // the panel's colour, the world faint through it
constexpr Color kShopDim{0.06f, 0.09f, 0.13f, 0.94f};
constexpr Color kPromptDim{0.04f, 0.06f, 0.09f, 0.85f};
}  // namespace palette

// A rectangle pinned at `anchor` of its parent, placed at `pos` from there.
GameObject& Rect(Scene& s, std::string name, GameObject& parent, Vec2 pos, Vec2 size, Vec2 anchor = {0.5f, 0.5f},
                 Vec2 pivot = {0.5f, 0.5f}) {
    GameObject& o = s.CreateObject(std::move(name), &parent);
    auto& r = o.AddComponent<engine::RectTransform>();
    r.SetAnchors(anchor, anchor);
    r.pivot = pivot;
    r.sizeDelta = size;
    r.SetAnchoredPosition(pos);
    return o;
}

// A rectangle that fills its parent.
GameObject& Fill(Scene& s, std::string name, GameObject& parent) {
    GameObject& o = s.CreateObject(std::move(name), &parent);
    auto& r = o.AddComponent<engine::RectTransform>();
    r.SetAnchors({0, 0}, {1, 1});
    r.sizeDelta = {0, 0};
    return o;
}

engine::UIImage& Image(GameObject& o, engine::SpriteRef sprite, Color color, bool touchable = false) {
    auto& img = o.AddComponent<engine::UIImage>();
    img.sprite = std::move(sprite);
    img.color = color;
    img.raycastTarget = touchable;
    return img;
}

engine::UIImage& ImageAt(Scene& s, std::string name, GameObject& parent, Vec2 pos, engine::SpriteRef sprite,
                         Color color = Color::White()) {
    const Vec2 size = sprite ? sprite->size : Vec2{100, 100};
    return Image(Rect(s, std::move(name), parent, pos, size), std::move(sprite), color);
}

engine::UIText& Text(Scene& s, std::string name, GameObject& parent, Vec2 pos, Vec2 size, std::string text,
                     int fontSize, Color color = palette::kText,
                     engine::TextAlignment align = engine::TextAlignment::MiddleCenter, Vec2 anchor = {0.5f, 0.5f}) {
    GameObject& o = Rect(s, std::move(name), parent, pos, size, anchor);
    auto& t = o.AddComponent<engine::UIText>();
    t.text = std::move(text);
    t.fontSize = fontSize;
    t.color = color;
    t.alignment = align;
    t.raycastTarget = false;
    t.shrinkToFit = true;  // every label keeps to its box, whatever the digits or the font
    return t;
}

struct ButtonParts {
    GameObject& object;
    engine::Button& button;
};

// A button with its background picture; `feedback` adds the press animation, `ownGroup` a canvas
// group whose opacity shows whether the button's offer is available.
ButtonParts MakeButton(Scene& s, std::string name, GameObject& parent, Vec2 pos, engine::SpriteRef sprite, Color color,
                       bool feedback = true, bool ownGroup = false, Vec2 anchor = {0.5f, 0.5f}) {
    GameObject& o = Rect(s, std::move(name), parent, pos, sprite->size, anchor);
    Image(o, std::move(sprite), color, true);
    if (ownGroup) o.AddComponent<engine::CanvasGroup>();
    auto& b = o.AddComponent<engine::Button>();
    if (feedback) o.AddComponent<ButtonAnimation>();
    return {o, b};
}

// --- HUD -------------------------------------------------------------------------------------

void BuildHud(Scene& s, GameObject& root, CanvasManager& cm, engine::UIImage* flash) {
    GameObject& hud = Fill(s, "HUD", root);

    GameObject& score = Rect(s, "ScoreDisplay", hud, {0, -90}, {800, 380}, {0.5f, 1}, {0.5f, 1});
    auto& scoreGroup = score.AddComponent<engine::CanvasGroup>();
    scoreGroup.blocksRaycasts = false;
    cm.canvasGroupScore = &scoreGroup;
    score.AddComponent<AnimationScore>();
    // Narrow and low enough that, at the top of its pop, it stays clear of the corners' counters
    // (at theirs) on the narrowest canvas (1080 units) and of the line under it.
    cm.scoreText = &Text(s, "ScoreText", score, {0, -100}, {320, 170}, "0", 150, palette::kText,
                         engine::TextAlignment::MiddleCenter, {0.5f, 1});
    cm.bestScoreText = &Text(s, "BestScoreText", score, {0, -245}, {800, 64}, "BEST: 0", 48, palette::kShadowText,
                             engine::TextAlignment::MiddleCenter, {0.5f, 1});
    cm.lastScoreText = &Text(s, "LastScoreText", score, {0, -310}, {800, 56}, "LAST: 0", 40, palette::kText,
                             engine::TextAlignment::MiddleCenter, {0.5f, 1});

    // Lives and diamonds in the top-right corner, at least 3 % of the width from its edges.
    GameObject& counters = Rect(s, "Counters", hud, {-52, -36}, {270, 170}, {1, 1}, {1, 1});
    // Each count in a row of its own, so a reward, a purchase or a pick-up pops the icon and the
    // number together.
    GameObject& lives = Rect(s, "LifeCounter", counters, {0, 42}, {270, 80});
    ImageAt(s, "LifeIcon", lives, {-85, 0}, art::IconLife());
    cm.lifeText = &Text(s, "LifeText", lives, {45, 0}, {180, 70}, "X 3", 52, palette::kText,
                        engine::TextAlignment::MiddleLeft);
    cm.lifeText->gameObject().AddComponent<CountingText>().pop = &lives.transform();
    GameObject& diamonds = Rect(s, "DiamondCounter", counters, {0, -42}, {270, 80});
    auto& diamondIcon = ImageAt(s, "DiamondIcon", diamonds, {-85, 0}, art::IconDiamond());
    cm.diamondText = &Text(s, "DiamondText", diamonds, {45, 0}, {180, 70}, "X 0", 52, palette::kText,
                           engine::TextAlignment::MiddleLeft);
    auto& diamondCount = cm.diamondText->gameObject().AddComponent<CountingText>();
    diamondCount.pop = &diamonds.transform();

    // What answers the run: pops, flying diamonds, the new-best banner, the death flash.
    auto& feedback = hud.AddComponent<HudFeedback>();
    feedback.score = &cm.scoreText->transform();
    feedback.diamondCount = &diamondCount;
    feedback.diamondIcon = diamondIcon.gameObject().GetComponent<engine::RectTransform>();
    feedback.bestText = cm.bestScoreText;
    feedback.canvas = root.GetComponent<engine::Canvas>();
    feedback.flash = flash;
    // Under the last score, which stays readable, and above the game-over title.
    GameObject& banner = Rect(s, "NewBestBanner", hud, {0, -468}, {360, 52}, {0.5f, 1}, {0.5f, 0.5f});
    auto& bannerGroup = banner.AddComponent<engine::CanvasGroup>();
    bannerGroup.alpha = 0;
    bannerGroup.blocksRaycasts = false;
    bannerGroup.interactable = false;
    Image(banner, art::PillButton(), palette::kYellow);
    Text(s, "NewBestText", banner, {0, 0}, {340, 48}, "NEW BEST", 40, palette::kDarkText);
    feedback.banner = &bannerGroup;
    GameObject& flying = Fill(s, "FlyingDiamonds", hud);
    for (size_t i = 0; i < HudFeedback::kFlyingDiamonds; ++i) {
        auto& d = Image(Rect(s, "FlyingDiamond" + std::to_string(i), flying, {0, 0}, {64, 64}, {0, 0}), art::IconDiamond(),
                        Color{1, 1, 1, 0});
        feedback.flyingDiamonds[i] = &d;
    }

    // Pause in the top-left corner; it opens the pause screen, whose resume closes it.
    auto pause = MakeButton(s, "ButtonPause", hud, {110, -110}, art::RoundButton(), palette::kPanel, false, false,
                            {0, 1});
    ImageAt(s, "PauseIcon", pause.object, {0, 0}, art::IconPause());
    pause.button.onClick.AddPersistentListener([&s] {
        if (auto* menu = s.FindFirstActive<PauseMenu>()) menu->Open();
    });
}

// --- Instruction screen ----------------------------------------------------------------------

void BuildHint(Scene& s, const char* name, GameObject& tuto, Vec2 pos, engine::SpriteRef arc, const char* title,
               const char* tap, engine::Ref<engine::RectTransform>& slot) {
    GameObject& hint = Rect(s, name, tuto, pos, {400, 330});
    slot = hint.GetComponent<engine::RectTransform>();
    // On a plate of its own: the platforms that sink away behind a hint and the spike wall never
    // run through its texts.
    Image(Rect(s, std::string(name) + "Plate", hint, {0, -15}, {410, 390}), art::Panel(), palette::kHintPlate);
    const std::string n(name);
    ImageAt(s, n + "Arc", hint, {0, 95}, std::move(arc), Color{1, 1, 1, 0.9f});
    ImageAt(s, n + "Hand", hint, {0, -10}, art::HandTap());
    Text(s, n + "Title", hint, {0, -100}, {400, 70}, title, 56, palette::kText);
    Text(s, n + "Tap", hint, {0, -166}, {400, 56}, tap, 40, palette::kShadowText);
}

void BuildInstruction(Scene& s, GameObject& root, CanvasManager& cm) {
    GameObject& screen = Fill(s, "InstructionScreen", root);
    auto& group = screen.AddComponent<engine::CanvasGroup>();
    group.interactable = false;
    group.blocksRaycasts = false;  // the hints never stand in the way of a tap
    cm.canvasGroupInstruction = &group;

    GameObject& tutoObject = Fill(s, "Tuto", screen);
    auto& tuto = tutoObject.AddComponent<AnimationTextTuto>();
    // The first hint slides in from the right and the second from the left: the right-hand
    // hint first, so the two never cross.
    BuildHint(s, "TutoRight", tutoObject, {215, -420}, art::HopLong(), "LONG HOP", "TAP RIGHT", tuto.textRight);
    BuildHint(s, "TutoLeft", tutoObject, {-215, -420}, art::HopShort(), "SHORT HOP", "TAP LEFT", tuto.textLeft);
}

// --- Game-over screen ------------------------------------------------------------------------

// An offer: its caption, and the picture and amount of what it costs or gives. The button's own
// picture is only its touch area; what shows is its look (see OfferLook).
engine::Button& Offer(Scene& s, const char* name, GameObject& parent, Vec2 pos, Color color, const char* caption,
                      engine::SpriteRef icon, const char* amount, bool video) {
    auto b = MakeButton(s, name, parent, pos, art::PillButton(), Color{1, 1, 1, 0}, true, true);
    const std::string n(name);
    GameObject& lookObject = Fill(s, n + "Look", b.object);
    auto& lookGroup = lookObject.AddComponent<engine::CanvasGroup>();
    lookGroup.ignoreParentGroups = true;
    auto& look = lookObject.AddComponent<OfferLook>();
    look.offerGroup = b.object.GetComponent<engine::CanvasGroup>();
    look.lookGroup = &lookGroup;
    look.color = color;
    look.background = &Image(lookObject, art::PillButton(), color);
    look.labels.emplace_back(&Text(s, n + "Caption", lookObject, {0, 38}, {380, 60}, caption, 46, palette::kText));
    if (video) look.icons.emplace_back(&ImageAt(s, n + "Video", lookObject, {-120, -38}, art::IconVideo()));
    look.icons.emplace_back(&ImageAt(s, n + "Icon", lookObject, {-40, -38}, std::move(icon)));
    look.labels.emplace_back(&Text(s, n + "Amount", lookObject, {60, -38}, {150, 60}, amount, 46, palette::kText,
                                   engine::TextAlignment::MiddleLeft));
    return b.button;
}

engine::Button& RoundButton(Scene& s, const char* name, GameObject& parent, Vec2 pos, Color color,
                            engine::SpriteRef icon) {
    auto b = MakeButton(s, name, parent, pos, art::RoundButton(), color);
    ImageAt(s, std::string(name) + "Icon", b.object, {0, 0}, std::move(icon));
    return b.button;
}

// The daily climb's round button with its name and the day's tries beside it. `name` names the
// button; its parts are named after it.
void BuildDailyClimb(Scene& s, const std::string& name, GameObject& parent, Vec2 pos, Vec2 anchor, bool onStartScreen) {
    GameObject& holder = Rect(s, name + "Holder", parent, pos, {620, 170}, anchor);
    auto& daily = holder.AddComponent<DailyClimbButton>();
    daily.onStartScreen = onStartScreen;
    GameObject& content = Fill(s, name + "Content", holder);
    // On a plate, as the hints: its lines sit over the hills and the path.
    Image(Rect(s, name + "Plate", content, {-10, 0}, {660, 190}), art::Panel(), palette::kHintPlate);
    auto b = MakeButton(s, name, content, {-225, 0}, art::RoundButton(), palette::kPurple, true, true);
    ImageAt(s, name + "Icon", b.object, {0, 0}, art::IconDaily());
    b.button.onClick.AddPersistentListener<&DailyClimbButton::Press>(&daily);
    Text(s, name + "Title", content, {85, 30}, {420, 64}, "DAILY CLIMB", 50, palette::kText, engine::TextAlignment::MiddleLeft);
    daily.tries = &Text(s, name + "Tries", content, {85, -32}, {420, 52}, "", 38, palette::kShadowText,
                        engine::TextAlignment::MiddleLeft);
    daily.content = &content;
    daily.button = &b.button;
    daily.buttonGroup = b.object.GetComponent<engine::CanvasGroup>();
    content.SetActive(false);  // until the games service offers the day's climb
}

void BuildGameOver(Scene& s, GameObject& root, CanvasManager& cm) {
    GameObject& screen = Fill(s, "GameOverScreen", root);
    cm.canvasGroupGameOver = &screen.AddComponent<engine::CanvasGroup>();
    Image(Fill(s, "GameOverBackdrop", screen), art::UiDim(), palette::kDim, true);
    Text(s, "GameOverTitle", screen, {0, 400}, {800, 130}, "GAME OVER", 110, palette::kText);

    // The four offers, sliding in from alternating sides.
    GameObject& offers = Rect(s, "OfferButtons", screen, {0, 110}, {880, 400});
    // The grid first: it keeps the laid-out places before the first slide-in moves the offers.
    offers.AddComponent<OfferGrid>();
    offers.AddComponent<AnimButtonHierarchy>();
    cm.buttonContinueWithLife =
        &Offer(s, "ButtonContinueWithLife", offers, {-215, 100}, palette::kGreen, "CONTINUE", art::IconLife(), "-1", false);
    cm.buttonContinueWithDiamond = &Offer(s, "ButtonContinueWithDiamond", offers, {215, 100}, palette::kBlue,
                                          "CONTINUE", art::IconDiamond(), "-100", false);
    cm.buttonGetFreeLife =
        &Offer(s, "ButtonGet3Life", offers, {-215, -100}, palette::kPink, "FREE", art::IconLife(), "+3", true);
    cm.buttonGetFreeDiamonds =
        &Offer(s, "ButtonGet300Diamonds", offers, {215, -100}, palette::kPurple, "FREE", art::IconDiamond(), "+300", true);

    GameObject& main = Rect(s, "MainButtons", screen, {0, -250}, {880, 200});
    main.AddComponent<AnimButtonHierarchy>().delay = 0.1f;
    auto restart = MakeButton(s, "ButtonRestartGameOver", main, {0, 0}, art::PillButtonWide(), palette::kYellow);
    ImageAt(s, "RestartIcon", restart.object, {-190, 0}, art::IconRestart());
    Text(s, "RestartCaption", restart.object, {60, 0}, {380, 100}, "RESTART", 64, palette::kDarkText);
    cm.buttonRestart = &restart.button;

    // Shop, leaderboard, store page and the two sound switches.
    GameObject& extra = Rect(s, "ExtraButtons", screen, {0, -470}, {840, 170});
    extra.AddComponent<AnimButtonHierarchy>().delay = 0.2f;
    RoundButton(s, "ButtonMask", extra, {-340, 0}, palette::kTeal, art::IconMask());
    auto& leaderboard = RoundButton(s, "ButtonLeaderboard", extra, {-170, 0}, palette::kBlue, art::IconLeaderboard());
    leaderboard.onClick.AddPersistentListener([&s] {
        if (auto* gm = s.FindFirstActive<GameManager>()) gm->ShowLeaderboardUI();
    });
    auto& like = RoundButton(s, "ButtonLike", extra, {0, 0}, palette::kYellow, art::IconLike());
    like.onClick.AddPersistentListener([&s] {
        if (auto* gm = s.FindFirstActive<GameManager>()) gm->Like();
    });

    auto& music = RoundButton(s, "ButtonMusic", extra, {170, 0}, palette::kGreen, art::IconMusic());
    auto& musicSwitch = music.gameObject().AddComponent<MusicButton>();
    musicSwitch.Lock = &ImageAt(s, "MusicLock", music.gameObject(), {0, 0}, art::IconOff()).gameObject();
    music.onClick.AddPersistentListener<&MusicButton::Switch>(&musicSwitch);

    auto& sound = RoundButton(s, "ButtonSound", extra, {340, 0}, palette::kPink, art::IconSound());
    auto& soundSwitch = sound.gameObject().AddComponent<SoundButton>();
    soundSwitch.Lock = &ImageAt(s, "SoundLock", sound.gameObject(), {0, 0}, art::IconOff()).gameObject();
    sound.onClick.AddPersistentListener<&SoundButton::Switch>(&soundSwitch);

    // Today's climb (online only), under the rest.
    BuildDailyClimb(s, "ButtonDailyAgain", screen, {0, -680}, {0.5f, 0.5f}, false);

    // Until the first game over has faded in, the offers and the restart take no press.
    for (engine::Button* b : {cm.buttonContinueWithLife.get(), cm.buttonContinueWithDiamond.get(),
                              cm.buttonGetFreeLife.get(), cm.buttonGetFreeDiamonds.get(), cm.buttonRestart.get()})
        b->interactable = false;
    // Hidden until the first game over; its button groups slide in whenever it appears.
    screen.SetActive(false);
}

// --- Mask shop -------------------------------------------------------------------------------

// The entry's slot (moved and scaled by the carousel) holds the entry itself (shaken when its
// mask is too dear), so a shake and a turn never fight over one position.
void BuildMaskEntry(Scene& s, GameObject& list, int i) {
    GameObject& slot = Rect(s, "MaskSlot" + std::to_string(i), list, {0, 0}, art::Card()->size);
    GameObject& entry = Rect(s, art::MaskName(i), slot, {0, 0}, art::Card()->size);
    auto& card = Image(entry, art::Card(), palette::kCard, true);
    auto& icon = entry.AddComponent<MaskIcon>();
    icon.price = i == 0 ? 0 : 100 + (i - 1) * 150;
    icon.images.emplace_back(&card);
    icon.texts.emplace_back(&Text(s, "MaskTitle" + std::to_string(i), entry, {0, 205}, {320, 70}, art::MaskTitle(i),
                                  50, palette::kDarkText));
    icon.images.emplace_back(&ImageAt(s, "MaskCharacter" + std::to_string(i), entry, {0, 35}, art::Character()));
    if (engine::SpriteRef sprite = art::Mask(i)) {
        // The picture handed to the character when this mask is chosen.
        auto& mask = Image(Rect(s, "Mask", entry, {0, 75}, {220, 220}), sprite, Color::White());
        icon.spriteMask = &mask;
        icon.images.emplace_back(&mask);
    }
    // A small lock in the corner: the locked mask itself stays in view.
    auto& lock = ImageAt(s, "MaskLock" + std::to_string(i), entry, {118, 130}, art::Lock());
    lock.gameObject().GetComponent<engine::RectTransform>()->sizeDelta = {60, 70};
    icon.lockImage = &lock.gameObject();
    auto buy = MakeButton(s, "ButtonSelect" + std::to_string(i), entry, {0, -190}, art::PillButton(), palette::kGreen);
    buy.object.GetComponent<engine::RectTransform>()->sizeDelta = {300, 110};
    auto& look = entry.AddComponent<MaskEntryLook>();
    look.icon = &icon;
    look.buttonImage = buy.object.GetComponent<engine::UIImage>();
    // The first text of the button is the caption the mask logic writes.
    look.caption = &Text(s, "SelectCaption" + std::to_string(i), buy.object, {0, 0}, {270, 100}, "SELECT", 44, palette::kText);
    look.wornCaption = &Text(s, "WornCaption" + std::to_string(i), buy.object, {0, 0}, {270, 100}, "WORN", 44, palette::kText);
    for (engine::UIText* label : {icon.texts.front().get(), look.caption.get(), look.wornCaption.get()}) {
        auto& group = label->gameObject().AddComponent<engine::CanvasGroup>();
        group.blocksRaycasts = false;
        look.labels.emplace_back(&group);
    }
}

void BuildMaskShop(Scene& s, GameObject& root, CanvasManager& cm) {
    GameObject& screen = Fill(s, "MaskShopScreen", root);
    auto& group = screen.AddComponent<engine::CanvasGroup>();
    group.alpha = 0;
    group.interactable = false;
    group.blocksRaycasts = false;
    cm.canvasGroupMaskShop = &group;
    Image(Fill(s, "MaskShopBackdrop", screen), art::UiDim(), palette::kShopDim, true);
    // Below the HUD's score lines, which stay on top of the shop, and above the carousel.
    Text(s, "MaskShopTitle", screen, {0, 450}, {800, 110}, "MASKS", 100, palette::kText);

    GameObject& carousel = Rect(s, "Carousel", screen, {0, 60}, {1080, 560});
    auto& logic = carousel.AddComponent<SelectMaskLogic>();
    logic.posPreviousNext = 340;
    GameObject& list = Rect(s, "MaskList", carousel, {0, 0}, {1080, 560});
    logic.MaskListParent = list.GetComponent<engine::RectTransform>();
    for (int i = 0; i < art::kMaskCount; ++i) BuildMaskEntry(s, list, i);

    // The left arrow brings the left neighbour to the middle, the right arrow the right one.
    auto left = MakeButton(s, "ButtonNext", screen, {-250, -330}, art::RoundButton(), palette::kBlue);
    ImageAt(s, "ArrowLeft", left.object, {0, 0}, art::ArrowLeft());
    logic.buttonNext = &left.button;
    auto right = MakeButton(s, "ButtonPrevious", screen, {250, -330}, art::RoundButton(), palette::kBlue);
    ImageAt(s, "ArrowRight", right.object, {0, 0}, art::ArrowRight());
    logic.buttonPrevious = &right.button;

    auto close = MakeButton(s, "ButtonCloseMask", screen, {0, -560}, art::PillButton(), palette::kPink);
    Text(s, "CloseMaskCaption", close.object, {0, 0}, {380, 120}, "CLOSE", 60, palette::kText);
    cm.buttonCloseMask = &close.button;

    // Opened from the game-over screen; until then nothing of it takes part.
    screen.SetActive(false);
}

// --- Pause and rate screens ------------------------------------------------------------------

GameObject& BuildPause(Scene& s, GameObject& root) {
    GameObject& screen = Fill(s, "PauseScreen", root);
    Image(Fill(s, "PauseBackdrop", screen), art::UiDim(), palette::kDim, true);
    Text(s, "PauseTitle", screen, {0, 250}, {800, 140}, "PAUSED", 110, palette::kText);
    auto resume = MakeButton(s, "ButtonResume", screen, {0, -50}, art::PillButtonWide(), palette::kGreen, false);
    ImageAt(s, "ResumeIcon", resume.object, {-190, 0}, art::IconPlay());
    Text(s, "ResumeCaption", resume.object, {60, 0}, {380, 100}, "RESUME", 64, palette::kText);
    resume.button.onClick.AddPersistentListener([&s] {
        if (auto* menu = s.FindFirstActive<PauseMenu>()) menu->Resume();
    });
    screen.SetActive(false);
    return screen;
}

void BuildRateUs(Scene& s, GameObject& root) {
    GameObject& holder = Fill(s, "RateUs", root);
    auto& rate = holder.AddComponent<RateUsManager>();
    GameObject& popup = Fill(s, "RateUsPopup", holder);
    rate.popupCanvasGroup = &popup.AddComponent<engine::CanvasGroup>();
    // Full-screen: the game-over screen behind waits for the answer.
    // Darker than the other screens' dim: the game-over screen behind must not compete with it.
    Image(Fill(s, "RateUsBackdrop", popup), art::UiDim(), palette::kPromptDim, true);
    // The panel holds its title, its line and the three answers, with a margin all round.
    GameObject& panel = Rect(s, "RateUsPanel", popup, {0, 0}, {860, 1000});
    Image(panel, art::Panel(), palette::kPanel, true);
    Text(s, "RateUsTitle", panel, {0, 380}, {780, 110}, "ENJOYING HOPSCALE?", 66, palette::kText);
    Text(s, "RateUsText", panel, {0, 280}, {780, 80}, "RATE US ON THE STORE!", 44, palette::kShadowText);
    auto yes = MakeButton(s, "ButtonRateYes", panel, {0, 110}, art::PillButtonWide(), palette::kGreen);
    Text(s, "RateYesCaption", yes.object, {0, 0}, {600, 110}, "YES", 70, palette::kText);
    auto later = MakeButton(s, "ButtonRateLater", panel, {0, -100}, art::PillButton(), palette::kBlue);
    Text(s, "RateLaterCaption", later.object, {0, 0}, {380, 110}, "LATER", 56, palette::kText);
    auto never = MakeButton(s, "ButtonRateNever", panel, {0, -300}, art::PillButton(), palette::kPink);
    Text(s, "RateNeverCaption", never.object, {0, 0}, {380, 110}, "NEVER", 56, palette::kText);
    rate.btnYes = &yes.button;
    rate.btnLater = &later.button;
    rate.btnNever = &never.button;
}

// --- Link notice -----------------------------------------------------------------------------

// Over every screen, low on it, and never in the way of a touch.
void BuildLinkNotice(Scene& s, GameObject& root) {
    GameObject& holder = Fill(s, "LinkNotice", root);
    auto& notice = holder.AddComponent<LinkNotice>();
    // Above the line that says progress is not being saved, which sits at the very bottom.
    GameObject& panel = Rect(s, "LinkNoticePanel", holder, {0, 170}, {900, 120}, {0.5f, 0});
    auto& group = panel.AddComponent<engine::CanvasGroup>();
    group.interactable = false;
    group.blocksRaycasts = false;
    Image(panel, art::Panel(), palette::kPanel);
    notice.group = &group;
    notice.text = &Text(s, "LinkNoticeText", panel, {0, 0}, {860, 100}, "", 44, palette::kText);
    panel.SetActive(false);
}

// --- Screen wipe -----------------------------------------------------------------------------

// On a canvas that scales with the width; the panels' open offset is half the screen width in
// this canvas's units, which takes each of them just off its edge on any screen.
AnimationTransition& BuildWipe(Scene& s) {
    GameObject& canvasObject = s.CreateObject("TransitionCanvas");
    auto& canvas = canvasObject.AddComponent<engine::Canvas>();
    canvas.matchWidthOrHeight = 0;
    canvas.sortingOrder = 10;
    GameObject& wipe = Fill(s, "Transition", canvasObject);
    auto& transition = wipe.AddComponent<AnimationTransition>();
    GameObject& left = s.CreateObject("TransitionLeft", &wipe);
    auto& lr = left.AddComponent<engine::RectTransform>();
    lr.SetAnchors({0, 0}, {0.5f, 1});
    lr.sizeDelta = {0, 0};
    transition.leftImage = &Image(left, art::WipePanel(), Color::White(), true);
    GameObject& right = s.CreateObject("TransitionRight", &wipe);
    auto& rr = right.AddComponent<engine::RectTransform>();
    rr.SetAnchors({0.5f, 0}, {1, 1});
    rr.sizeDelta = {0, 0};
    transition.rightImage = &Image(right, art::WipePanel(), Color::White(), true);
    return transition;
}

}  // namespace

void BuildUi(Scene& s) {
    GameObject& root = s.CreateObject("Canvas");
    auto& canvas = root.AddComponent<engine::Canvas>();
    canvas.referenceResolution = {1080, 1920};
    // The whole reference in view: by the height on 9:16 and wider, by the width on taller phones.
    canvas.expand = true;
    auto& cm = root.AddComponent<CanvasManager>();

    // Drawing order: later on top. The death flash lies over the world, under every screen.
    engine::UIImage* flash = &Image(Fill(s, "DeathFlash", root), art::UiDim(), Color{1, 1, 1, 0});
    BuildInstruction(s, root, cm);
    // Today's climb on the start screen, low under the hints (the instruction screen takes no
    // touches, so the button lives beside it).
    BuildDailyClimb(s, "ButtonDailyStart", root, {0, 200}, {0.5f, 0}, true);
    BuildGameOver(s, root, cm);
    BuildMaskShop(s, root, cm);
    GameObject& pause = BuildPause(s, root);
    BuildHud(s, root, cm, flash);
    pause.transform().SetSiblingIndex(root.transform().childCount() - 1);
    BuildRateUs(s, root);
    BuildLinkNotice(s, root);

    if (GameObject* hud = s.FindObject("HUD", true))
        if (auto* feedback = hud->GetComponent<HudFeedback>()) {
            feedback->shop = cm.canvasGroupMaskShop;
            feedback->gameOver = cm.canvasGroupGameOver;
        }

    auto& pauseMenu = root.AddComponent<PauseMenu>();
    pauseMenu.screen = &pause;
    pauseMenu.button = s.FindObject("ButtonPause", true);
    // The pause button only shows over the play area itself.
    if (GameObject* pauseButton = s.FindObject("ButtonPause", true)) {
        auto& visibility = root.AddComponent<PauseButtonVisibility>();
        visibility.button = pauseButton;
        for (const char* name : {"GameOverScreen", "MaskShopScreen", "PauseScreen", "RateUsPopup"})
            if (GameObject* screen = s.FindObject(name, true)) visibility.screens.emplace_back(screen);
    }

    AnimationTransition& wipe = BuildWipe(s);
    cm.m_animationTransition = &wipe;
    // Made after the score display, so the drop-in has subscribed when the opening wipe begins.
    GameObject& manager = s.CreateObject("AnimationTransitionManager");
    auto& atm = manager.AddComponent<AnimationTransitionManager>();
    atm.animationTransition = &wipe;
    cm.m_animationTransitionManager = &atm;
}

}  // namespace hop
