#include "render/UiRenderer.hpp"

#include <algorithm>
#include <cmath>

#include <epoxy/gl.h>
#include <glm/common.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/anim/Animator.hpp"
#include "platform/fx/FollowCamera.hpp"
#include "platform/input/Input.hpp"
#include "platform/scene/CameraView.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"
#include "platform/ui/UiElements.hpp"
#include "render/QuadBatch.hpp"
#include "render/SpriteCache.hpp"
#include "render/TextRenderer.hpp"

namespace cs {
namespace {

// A balloon moving to a new place closes this share of the way each second (as 1 - e^-rate·t);
// after a longer gap than kGlideGap (seconds of game time) between frames it is simply there.
constexpr float kGlideRate = 12.0f;
constexpr double kGlideGap = 0.1;
constexpr double kSearchEvery = 0.5;  // seconds of game time between searches for an order
// A balloon's tail reaches at most this many balloon heights, and this share of the screen's
// height: past that it reads as a line across the room, not as who is speaking.
constexpr float kMaxTailBalloons = 1.9f;
constexpr float kMaxTailShare = 0.2f;
// Room left beside a balloon's widest line, in em: glyph outlines reach past their advances.
constexpr float kLineSlack = 0.15f;
// The tall shape wraps its lines at this share of the text's whole width.
constexpr float kTallWidth = 0.58f;

// The tints a button puts on its own graphic, as players know them from other games.
constexpr glm::vec4 kDisabledTint{0.78f, 0.78f, 0.78f, 0.5f};
constexpr glm::vec4 kPressedTint{0.78f, 0.78f, 0.78f, 1.0f};

int FillMethodIndex(FillMethod m) {
    switch (m) {
        case FillMethod::Horizontal:
            return 1;
        case FillMethod::Vertical:
            return 2;
        case FillMethod::Radial:
            return 3;
        default:
            return 0;
    }
}

// Pixels of the box lo..hi that lie over the box min..max.
float Overlap(glm::vec2 lo, glm::vec2 hi, glm::vec2 min, glm::vec2 max) {
    const glm::vec2 a = glm::max(lo, min), b = glm::min(hi, max);
    return a.x < b.x && a.y < b.y ? (b.x - a.x) * (b.y - a.y) : 0.0f;
}

// The rig the main camera hangs from, if it follows something.
const FollowCamera* FollowOf(const World& world) {
    for (const GameObject* o = world.MainCamera(); o; o = o->Parent())
        if (const FollowCamera* follow = o->Get<FollowCamera>()) return follow;
    return nullptr;
}

// Whether a drawn box lies (partly) on the screen and is not a floor or a wall: a box near the
// screen's size is the room, not a thing.
bool ThingOnScreen(const DrawnBox& d, glm::vec2 screen) {
    const glm::vec2 size = d.max - d.min;
    return size.x * size.y <= 0.25f * screen.x * screen.y && d.max.x >= 0.0f && d.max.y >= 0.0f &&
           d.min.x <= screen.x && d.min.y <= screen.y;
}

int AlignIndex(const std::string& a) {
    if (a == "left") return 0;
    if (a == "right") return 2;
    return 1;
}

}  // namespace

void UiRenderer::Layout(const World& world, glm::vec2 screenSize) {
    UiLayout::Compute(world, screenSize, rects_);
    drawn_ = 0;
}

TextExtent UiRenderer::DrawRect(const UiRect& r, glm::vec2 pointer, bool pointerHeld,
                                float pixelsPerUnit, bool snap, bool words) {
    TextExtent extent;
    if (r.alpha <= 0.001f) return extent;
    const GameObject& o = *r.object;
    glm::vec4 tint(1.0f);
    if (const Button* b = o.Get<Button>(); b && b->Enabled()) {
        if (!b->IsClickable() || !r.interactable)
            tint = kDisabledTint;
        else if (pointerHeld && !r.canvas->worldSpace && r.Contains(pointer))
            tint = kPressedTint;
    }
    for (const Image* img : o.GetAll<Image>()) {
        if (!img->Enabled()) continue;
        const glm::vec4 c = img->color * tint;
        const float a = c.a * r.alpha;
        if (a <= 0.001f) continue;
        const SpriteTexture* t = sprites_.Get(img->sprite);
        const glm::vec3 corners[4] = {{r.min.x, r.min.y, 0},
                                      {r.max.x, r.min.y, 0},
                                      {r.max.x, r.max.y, 0},
                                      {r.min.x, r.max.y, 0}};
        const QuadFill fill{FillMethodIndex(img->Method()),
                            std::clamp(img->fillAmount, 0.0f, 1.0f)};
        quads_.Quad(corners, {0, 1}, {1, 0}, glm::vec4(glm::vec3(c) * a, a),
                    t ? t->texture : sprites_.White().texture, fill);
        ++drawn_;
    }
    for (const TextLabel* label : o.GetAll<TextLabel>()) {
        if (!words || !label->Enabled() || label->text.empty()) continue;
        TextStyle style;
        style.size = label->fontSize * r.scale.y;
        const float pixels = style.size * pixelsPerUnit;
        style.rasterPixels =
            snap ? static_cast<int>(std::lround(pixels))
                 : std::clamp(static_cast<int>(std::lround(pixels * 0.5f)) * 2, 8, 160);
        style.bold = label->bold;
        style.color = label->color * glm::vec4(glm::vec3(tint), 1.0f);
        style.align = AlignIndex(label->alignment);
        style.snap = snap;
        extent = text_.Draw(quads_, label->text, r.min, r.max, style,
                            r.alpha * (tint.a < 1.0f ? tint.a : 1.0f));
        ++drawn_;
    }
    return extent;
}

void UiRenderer::DrawWorldSpace(const World& world, const CameraView& view,
                                const SceneRenderer* scene) {
    // Canvases far to near, each in its own transform.
    std::vector<std::pair<float, const Canvas*>> canvases;
    for (const UiRect& r : rects_)
        if (r.canvas->worldSpace && r.object == &r.canvas->Object())
            canvases.push_back(
                {glm::dot(r.object->Position() - view.position, view.forward), r.canvas});
    worldTexts_.clear();
    lastShown_.swap(shown_);
    shown_.clear();
    lastSignShifts_.swap(signShifts_);
    signShifts_.clear();
    if (canvases.empty()) return;
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](auto& a, auto& b) { return a.first > b.first; });
    const float minCap = kMinCapPixels * view.viewport.y / 960.0f;
    const float pad = 4.0f * view.viewport.y / 960.0f;
    const auto toPixels = [&](const glm::mat4& m, glm::vec2 p) {
        const glm::vec4 clip = m * glm::vec4(p, 0.0f, 1.0f);
        const glm::vec2 ndc = glm::vec2(clip) / std::max(clip.w, 1e-6f);
        return (ndc * 0.5f + 0.5f) * view.viewport;
    };
    const auto boxOf = [&](const glm::mat4& m, glm::vec2 lo, glm::vec2 hi) {
        BalloonLayout::Box b{toPixels(m, lo), toPixels(m, lo)};
        for (const glm::vec2 c : {glm::vec2(hi.x, lo.y), hi, glm::vec2(lo.x, hi.y)}) {
            b.min = glm::min(b.min, toPixels(m, c));
            b.max = glm::max(b.max, toPixels(m, c));
        }
        return b;
    };

    // Where each canvas goes: grown until its smallest text reads, then kept on screen and off
    // the other written canvases.
    struct Placed {
        const Canvas* canvas;
        glm::mat4 toWorld;
        float pixelsPerUnit;
        glm::vec2 lo{0.0f}, hi{0.0f}, shift{0.0f};
        bool written = false, seen = false;
        BalloonLayout::Box body{};     // without the tail, before any shift
        const UiRect* tail = nullptr;  // an image hanging off the body's edge
        bool tailUp = false;           // off its top edge: its picture points up
        glm::vec2 tip{0.0f};           // where the tail points, before any shift
        glm::vec2 tailBase{0.0f};      // once laid out beside its speaker
        const GameObject* speaker = nullptr;
        const GameObject* owner = nullptr;  // the person it hangs from, if any
        Shapes shapes{};                    // canvas units
        bool compact = false;               // drawn cut down to its emoji, its words left out
        bool laidOut = false;
        bool hidden = false;  // a sign whose thing, or a balloon whose speaker, is off screen
    };
    std::vector<Placed> placed;
    for (const auto& [depth, canvas] : canvases) {
        if (depth <= view.nearPlane) continue;
        const GameObject& root = canvas->Object();
        Placed p{.canvas = canvas, .toWorld = root.LocalToWorld(), .pixelsPerUnit = 0.0f};
        const float unitsToMetres = glm::length(glm::vec3(p.toWorld[1]));
        p.pixelsPerUnit = unitsToMetres / std::max(view.MetresPerPixel(depth), 1e-6f);
        const UiRect* rootRect = nullptr;
        float smallest = 0.0f;  // the smallest em size of the canvas's texts, canvas units
        for (const UiRect& r : rects_) {
            if (r.canvas != canvas) continue;
            if (r.object == &root) rootRect = &r;
            for (const TextLabel* l : r.object->GetAll<TextLabel>())
                if (l->Enabled() && !l->text.empty() && r.alpha > 0.001f) {
                    TextStyle style;
                    style.size = l->fontSize * r.scale.y;
                    style.rasterPixels = 32;
                    style.bold = l->bold;
                    const float em = text_.FittedSize(l->text, r.min, r.max, style);
                    smallest = smallest > 0.0f ? std::min(smallest, em) : em;
                }
        }
        p.written = smallest > 0.0f;
        // Too small to read from here: the canvas grows about the point of its bottom edge
        // under its origin (where a balloon's tail points), so it stays on what it labels. One
        // hung from a point on or over its top edge (its pivot there: a tail's tip pointing up)
        // grows from that point.
        const float cap = 0.73f * smallest * p.pixelsPerUnit;
        if (p.written && cap < minCap && rootRect) {
            const float grow = minCap / cap * 1.02f;
            const RectTransform* rootShape = root.Get<RectTransform>();
            const bool hung = rootShape && rootShape->pivot.y >= 1.0f;
            const glm::vec3 foot(0.0f, hung ? 0.0f : rootRect->min.y, 0.0f);
            p.toWorld = p.toWorld * glm::translate(glm::mat4(1.0f), foot) *
                        glm::scale(glm::mat4(1.0f), glm::vec3(grow)) *
                        glm::translate(glm::mat4(1.0f), -foot);
            p.pixelsPerUnit *= grow;
        }
        // A speech balloon is as wide as its lines need: a short thank-you takes a narrow box,
        // and a crowd of balloons less room.
        const GameObject* talker = nullptr;
        for (const GameObject* a = root.Parent(); a && !talker; a = a->Parent())
            if (a->Get<Animator>()) talker = a;
        if (p.written && rootRect && talker)
            p.shapes = FitToText(*canvas, *rootRect, p.pixelsPerUnit);
        if (rootRect) {
            // The whole canvas, a balloon's tail included.
            const glm::mat4 m = view.viewProjection * p.toWorld;
            p.body = boxOf(m, rootRect->min, rootRect->max);
            p.lo = p.body.min;
            p.hi = p.body.max;
            for (const UiRect& r : rects_) {
                if (r.canvas != canvas) continue;
                const BalloonLayout::Box b = boxOf(m, r.min, r.max);
                p.lo = glm::min(p.lo, b.min);
                p.hi = glm::max(p.hi, b.max);
                // A tail: a picture on the body whose middle lies past its top or bottom edge.
                const float mid = 0.5f * (r.min.y + r.max.y);
                if (!p.tail && r.object->Parent() == &root && r.object->Get<Image>() &&
                    (mid < rootRect->min.y || mid > rootRect->max.y)) {
                    p.tail = &r;
                    p.tailUp = mid > rootRect->max.y;
                    const float cx = 0.5f * (r.min.x + r.max.x);
                    p.tip = toPixels(m, {cx, mid < rootRect->min.y ? r.min.y : r.max.y});
                }
            }
            p.seen = p.hi.x > 0.0f && p.hi.y > 0.0f && p.lo.x < view.viewport.x &&
                     p.lo.y < view.viewport.y;
            p.owner = talker;
            if (p.tail) p.speaker = p.owner;
        }
        // A sign shows with the thing it names, or the thing that is part of (the kiosk of
        // the station; a top-level object is a room, not a thing). Brought onto the screen
        // without it, it would float over something else: a shelf of the next room over this
        // room's floor, the desk's sign over the other room.
        if (p.written && !p.speaker && p.seen && root.Parent()) {
            const auto onScreen = [&](const GameObject& thing) {
                const glm::vec4 clip = view.viewProjection * thing.LocalToWorld()[3];
                const glm::vec2 at =
                    (glm::vec2(clip) / std::max(clip.w, 1e-6f) * 0.5f + 0.5f) * view.viewport;
                return clip.w > 0.0f && at.x >= 0.0f && at.y >= 0.0f && at.x <= view.viewport.x &&
                       at.y <= view.viewport.y;
            };
            const GameObject* thing = root.Parent();
            const GameObject* whole = thing->Parent();
            p.hidden = !onScreen(*thing) && !(whole && whole->Parent() && onScreen(*whole));
        }
        placed.push_back(p);
    }

    // Balloons said by someone in view are laid out beside their speakers; the rest keep the
    // place their content gives them.
    const glm::vec2 screen = view.viewport;
    bool speaking = false, signed_ = false;
    for (const Placed& p : placed) {
        speaking = speaking || (p.speaker && p.seen && p.written);
        signed_ = signed_ || (!p.speaker && p.seen && p.written && !p.hidden);
    }
    if ((speaking || signed_) && scene)
        scene->DrawnBoxes(view, drawnBoxes_);
    else
        drawnBoxes_.clear();
    if (speaking && scene) {
        KeyBoxes(world, screen);
    } else {
        keyBoxes_.clear();
        playerBoxes_.clear();
    }

    // A canvas partly on screen is brought wholly onto it.
    const auto keepOnScreen = [&](Placed& p, int axis) {
        const float lo = p.lo[axis] + p.shift[axis], hi = p.hi[axis] + p.shift[axis];
        if (hi - lo > view.viewport[axis] - 2.0f * pad) return;
        if (lo < pad) p.shift[axis] += pad - lo;
        if (hi > view.viewport[axis] - pad) p.shift[axis] += view.viewport[axis] - pad - hi;
    };
    const double clock = world.GetTime().time;
    // Written canvases keep off each other and off the HUD.
    HudBoxes(screen);
    const std::size_t hud = taken_.size();
    // A balloon kept at its own place still never sits under the HUD.
    const auto keepOffHud = [&](Placed& p) {
        const BalloonLayout::Box at{p.lo + p.shift, p.hi + p.shift};
        p.shift.y += BalloonLayout::OffHud(at, taken_, hud, screen, pad).min.y - at.min.y;
    };
    std::vector<Placed*> order;
    std::vector<Placed*> balloons;
    // Pictures set on things (the book a shelf shows) are watched too: a sign moving off people
    // does not move onto them.
    pictures_.clear();
    for (const Placed& p : placed)
        if (p.seen && !p.hidden && !p.written && !p.owner) pictures_.push_back({p.lo, p.hi});
    Things(world, screen);
    for (Placed& p : placed) {
        if (!p.seen || p.hidden) continue;
        if (p.written && p.speaker && !drawnBoxes_.empty()) {
            balloons.push_back(&p);
            continue;
        }
        keepOnScreen(p, 0), keepOnScreen(p, 1);
        if (p.written) order.push_back(&p);
    }
    // Signs and the like first: from the lowest up, each stays where it is or moves to the
    // nearest free height on screen.
    std::stable_sort(order.begin(), order.end(), [](const Placed* a, const Placed* b) {
        return a->lo.y + a->shift.y < b->lo.y + b->shift.y;
    });
    for (Placed* p : order) {
        // Of the heights just above or below each taken box, the nearest free one on screen.
        const auto freeAt = [&](float dy) {
            const glm::vec2 plo = p->lo + p->shift + glm::vec2(0, dy);
            const glm::vec2 phi = p->hi + p->shift + glm::vec2(0, dy);
            if (dy != 0.0f && (plo.y < pad || phi.y > screen.y - pad)) return false;
            for (const auto& [qlo, qhi] : taken_)
                if (plo.x < qhi.x && qlo.x < phi.x && plo.y < qhi.y && qlo.y < phi.y) return false;
            return true;
        };
        float best = 0.0f;
        bool found = freeAt(0.0f);
        for (std::size_t i = 0; i < taken_.size(); ++i) {
            if (found && best == 0.0f) break;
            const BalloonLayout::Box q = taken_[i];
            for (const float dy : {q.max.y + pad * 0.5f - (p->lo.y + p->shift.y),
                                   q.min.y - pad * 0.5f - (p->hi.y + p->shift.y)})
                if ((!found || std::abs(dy) < std::abs(best)) && freeAt(dy)) {
                    best = dy;
                    found = true;
                }
        }
        // Then off the people in view, who are watched as much as the sign: within reach of
        // that height (twice the sign's own, so it still reads as its thing's), the free height
        // that covers least of them, nearest first. The sign stays where it was last frame
        // until another height is clearly better, so a passer-by does not make it flicker.
        const GameObject& sign = p->canvas->Object();
        const float height = p->hi.y - p->lo.y, reach = 2.0f * height;
        // People other than the one the sign hangs from (the stack's sign over its carrier).
        const auto watched = [&](const DrawnBox& d) {
            return d.character && (!p->owner || d.object != p->owner->Id());
        };
        // Nor onto the furniture of other things: the second shelf's sign over the first shelf.
        const GameObject* ownThing = ThingOf(sign);
        const auto cost = [&](float dy) {
            const glm::vec2 lo = p->lo + p->shift + glm::vec2(0, dy);
            const glm::vec2 hi = p->hi + p->shift + glm::vec2(0, dy);
            float covered = 0.0f;
            for (const DrawnBox& d : drawnBoxes_)
                if (watched(d)) covered += Overlap(lo, hi, d.min, d.max);
            for (const BalloonLayout::Box& q : pictures_) covered += Overlap(lo, hi, q.min, q.max);
            for (const Thing& t : things_)
                if (t.thing != ownThing) covered += Overlap(lo, hi, t.box.min, t.box.max);
            return covered + std::abs(dy - best);
        };
        float off = 0.0f, offCost = cost(best);
        if (offCost > 0.0f) {
            const auto consider = [&](float dy, float bonus) {
                if (std::abs(dy - best) > reach || !freeAt(dy)) return;
                if (const float c = cost(dy) - bonus; c < offCost) {
                    offCost = c;
                    off = dy - best;
                }
            };
            for (const SignShift& was : lastSignShifts_)
                if (was.sign == sign.Id()) consider(best + was.dy, 0.5f * height);
            // Just below and just above each box it should keep off.
            const float y0 = p->lo.y + p->shift.y, y1 = p->hi.y + p->shift.y;
            const auto around = [&](glm::vec2 min, glm::vec2 max) {
                consider(max.y + pad * 0.5f - y0, 0.0f);
                consider(min.y - pad * 0.5f - y1, 0.0f);
            };
            for (const DrawnBox& d : drawnBoxes_)
                if (watched(d)) around(d.min, d.max);
            for (const BalloonLayout::Box& q : taken_) around(q.min, q.max);
            for (const BalloonLayout::Box& q : pictures_) around(q.min, q.max);
            for (const Thing& t : things_)
                if (t.thing != ownThing) around(t.box.min, t.box.max);
        }
        // It glides off people and back, as balloons do, rather than hopping as they pass.
        float drawn = off;
        for (const SignShift& was : lastSignShifts_) {
            const double since = clock - was.time;
            if (was.sign != sign.Id() || since <= 0.0 || since > kGlideGap) continue;
            drawn = off + (was.drawn - off) * std::exp(-kGlideRate * static_cast<float>(since));
        }
        signShifts_.push_back({sign.Id(), off, drawn, clock});
        p->shift.y += best + drawn;
        taken_.push_back({p->lo + p->shift, p->hi + p->shift});
    }
    // Then the balloons, each beside its own speaker, laid out together so that one does not
    // take the only place another has.
    std::stable_sort(balloons.begin(), balloons.end(),
                     [](const Placed* a, const Placed* b) { return a->tip.y < b->tip.y; });
    speakerBoxes_.clear();
    layoutIn_.clear();
    std::vector<Placed*> laidOut;
    std::vector<std::pair<std::size_t, std::size_t>> parts;  // each speaker's boxes, as a range
    for (Placed* p : balloons) {
        const std::size_t first = speakerBoxes_.size();
        BalloonLayout::Box head{glm::vec2(1e30f), glm::vec2(-1e30f)};
        BalloonLayout::Box figure = head;
        bool hasHead = false;
        for (const DrawnBox& d : drawnBoxes_) {
            if (d.object != p->speaker->Id()) continue;
            speakerBoxes_.push_back({d.min, d.max});
            figure.min = glm::min(figure.min, d.min);
            figure.max = glm::max(figure.max, d.max);
            if (d.head && !hasHead) {
                head = {d.min, d.max};
                hasHead = true;
            }
        }
        const bool inView = speakerBoxes_.size() > first && figure.max.x > 0.0f &&
                            figure.max.y > 0.0f && figure.min.x < screen.x &&
                            figure.min.y < screen.y;
        if (!inView) {
            // Said off screen: brought onto it, the balloon would hang far from whoever says it,
            // its tail pointing at nothing, and take the room of those in view.
            speakerBoxes_.resize(first);
            p->hidden = true;
            continue;
        }
        if (!hasHead)  // no head drawn: the top of the figure stands for it
            head = {{figure.min.x, figure.max.y - 0.2f * (figure.max.y - figure.min.y)},
                    figure.max};
        BalloonLayout::Balloon b;
        b.size = p->body.max - p->body.min;
        b.natural = p->body.min;
        b.tailLength = (p->tail->max.y - p->tail->min.y) * p->pixelsPerUnit;
        b.tailWidth = (p->tail->max.x - p->tail->min.x) * p->pixelsPerUnit;
        b.maxTail = std::min(kMaxTailBalloons * b.size.y, kMaxTailShare * screen.y);
        if (p->shapes.tallBy != glm::vec2(0.0f))
            b.tall = b.size + p->shapes.tallBy * p->pixelsPerUnit;
        if (p->shapes.compactWidth > 0.0f)
            b.compact = {p->shapes.compactWidth * p->pixelsPerUnit, b.size.y};
        b.head = head;
        const ObjectId id = p->canvas->Object().Id();
        for (const Shown& was : lastShown_)
            if (was.balloon == id) b.lastChoice = was.choice;
        b.player = playerBoxes_;
        layoutIn_.push_back(b);
        laidOut.push_back(p);
        parts.emplace_back(first, speakerBoxes_.size() - first);
    }
    for (std::size_t i = 0; i < layoutIn_.size(); ++i)
        layoutIn_[i].speaker = std::span(speakerBoxes_).subspan(parts[i].first, parts[i].second);
    // Other orders are searched when the balloons in view change, else twice a second at
    // most: the order found is kept in between.
    bool changed = searchedFor_.size() != laidOut.size();
    for (std::size_t i = 0; i < laidOut.size() && !changed; ++i)
        changed = searchedFor_[i] != laidOut[i]->canvas->Object().Id();
    const bool search = changed || clock - searchedAt_ >= kSearchEvery || clock < searchedAt_;
    if (search) {
        searchedAt_ = clock;
        searchedFor_.clear();
        for (const Placed* p : laidOut) searchedFor_.push_back(p->canvas->Object().Id());
    }
    tails_.clear();
    const std::size_t takenBefore = taken_.size();
    BalloonLayout::PlaceAll(layoutIn_, keyBoxes_, taken_, tails_, hud, screen, pad, search, order_,
                            layoutOut_);
    // A balloon left over the player in the order kept between searches: the other orders are
    // tried at once, rather than up to half a second later.
    const auto onPlayer = [&](glm::vec2 lo, glm::vec2 hi) {
        for (const BalloonLayout::Box& q : playerBoxes_)
            if (Overlap(lo, hi, q.min, q.max) > 0.0f) return true;
        return false;
    };
    const auto overPlayer = [&] {
        for (const BalloonLayout::Placement& at : layoutOut_)
            if (at.choice >= 0 && onPlayer(at.body.min, at.body.max)) return true;
        return false;
    };
    if (!search && overPlayer()) {
        taken_.resize(takenBefore);
        tails_.clear();
        BalloonLayout::PlaceAll(layoutIn_, keyBoxes_, taken_, tails_, hud, screen, pad, true,
                                order_, layoutOut_);
    }
    for (std::size_t i = 0; i < laidOut.size(); ++i) {
        Placed* p = laidOut[i];
        const BalloonLayout::Placement& at = layoutOut_[i];
        if (at.choice < 0) {  // no free place beside the speaker: its own place, kept on screen
            keepOnScreen(*p, 0), keepOnScreen(*p, 1), keepOffHud(*p);
            continue;
        }
        // The tall shape: the body narrower and grown upwards. The compact one: its emoji
        // alone, the body cut down to it.
        if (const UiRect* rootRect = UiLayout::Find(rects_, p->canvas->Object());
            rootRect && at.shape != BalloonLayout::Shape::Whole) {
            const bool compact = at.shape == BalloonLayout::Shape::Compact;
            ShiftEdges(
                *p->canvas, *rootRect,
                compact
                    ? glm::vec2(p->shapes.compactWidth - (rootRect->max.x - rootRect->min.x), 0.0f)
                    : p->shapes.tallBy);
            p->body.max = p->body.min + (at.body.max - at.body.min);
            p->compact = compact;
        }
        // A balloon that changes place glides there from where it was beside its speaker
        // (a quarter of a second), rather than jumping across the screen; it follows its place
        // at once while that only shifts (the camera, the text growing as it is typed).
        const BalloonLayout::Balloon& b = layoutIn_[i];
        const glm::vec2 head = 0.5f * (b.head.min + b.head.max);
        Shown now{p->canvas->Object().Id(), at.choice, at.body.min - head, glm::vec2(0.0f), clock};
        for (const Shown& was : lastShown_) {
            const double since = clock - was.time;
            if (was.balloon != now.balloon || since <= 0.0 || since > kGlideGap) continue;
            const glm::vec2 behind =
                was.choice == now.choice ? was.lag : was.offset + was.lag - now.offset;
            now.lag = behind * std::exp(-kGlideRate * static_cast<float>(since));
        }
        // Off the player it goes at once: gliding, it would be dragged across them.
        const glm::vec2 corner = head + now.offset + now.lag;
        if (onPlayer(corner, corner + (at.body.max - at.body.min))) now.lag = glm::vec2(0.0f);
        shown_.push_back(now);
        const glm::vec2 drawnAt = head + now.offset + now.lag;
        const glm::vec2 size = at.body.max - at.body.min;
        BalloonLayout::Box body{drawnAt, drawnAt + size};
        body.min = glm::clamp(body.min, glm::vec2(pad), glm::max(screen - pad - size, pad));
        body.max = body.min + size;
        body = BalloonLayout::OffHud(body, taken_, hud, screen, pad);  // gliding past the HUD
        glm::vec2 base = at.tailBase, tip = at.tailTip;
        if (body.min != at.body.min && !BalloonLayout::Aim(b, body, base, tip)) base = tip;
        p->laidOut = true;
        p->shift = body.min - p->body.min;
        p->tailBase = base;
        p->tip = tip;
    }

    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Tails first: under their own bodies, and under another balloon when one must cross it.
    glDisable(GL_DEPTH_TEST);
    for (const Placed& p : placed)
        if (p.laidOut) DrawTail(*p.tail, p.tailUp, p.tailBase, p.tip, p.pixelsPerUnit, screen);
    glEnable(GL_DEPTH_TEST);
    for (const Placed& p : placed) {
        if (p.hidden) continue;
        glm::mat4 nudge(1.0f);
        nudge[3][0] = 2.0f * p.shift.x / view.viewport.x;
        nudge[3][1] = 2.0f * p.shift.y / view.viewport.y;
        const glm::mat4 onScreen = nudge * view.viewProjection * p.toWorld;
        // Balloons and signs are read, not seen into: drawn over the scene, so a counter or a
        // wall never hides half a word. Pictures on things still sit in the scene.
        if (p.written || p.shift != glm::vec2(0.0f)) glDisable(GL_DEPTH_TEST);
        quads_.Begin(onScreen);
        const std::size_t firstText = worldTexts_.size();
        for (const UiRect& r : rects_) {
            if (r.canvas != p.canvas) continue;
            if (p.laidOut && &r == p.tail) continue;  // drawn to its speaker below
            const TextExtent e = DrawRect(r, {}, false, p.pixelsPerUnit, false, !p.compact);
            WorldText t;
            t.object = r.object;
            t.boxMin = p.lo + p.shift;
            t.boxMax = p.hi + p.shift;
            t.bodyMin = p.body.min + p.shift;
            t.bodyMax = p.body.max + p.shift;
            t.tail = p.tail != nullptr;
            t.tailTip = p.tip + (p.laidOut ? glm::vec2(0.0f) : p.shift);
            t.speaker = p.speaker;
            const bool inText = r.object->Get<Image>() && r.object->Parent() &&
                                r.object->Parent()->Get<TextLabel>();
            if (e.empty && !inText) continue;
            // Glyphs, or an image set into a text (a balloon's emoji), in screen pixels.
            const glm::vec2 lo = e.empty ? r.min : e.min, hi = e.empty ? r.max : e.max;
            t.min = t.max = toPixels(onScreen, lo);
            for (const glm::vec2 c : {glm::vec2(hi.x, lo.y), hi, glm::vec2(lo.x, hi.y)}) {
                t.min = glm::min(t.min, toPixels(onScreen, c));
                t.max = glm::max(t.max, toPixels(onScreen, c));
            }
            if (!e.empty) t.capPixels = 0.73f * e.size * p.pixelsPerUnit;
            worldTexts_.push_back(t);
        }
        quads_.Flush();
        if (p.laidOut) {
            // The box a balloon takes is its body and the tail as drawn.
            for (std::size_t i = firstText; i < worldTexts_.size(); ++i) {
                worldTexts_[i].boxMin = glm::min(p.body.min + p.shift, glm::min(p.tailBase, p.tip));
                worldTexts_[i].boxMax = glm::max(p.body.max + p.shift, glm::max(p.tailBase, p.tip));
            }
        }
        glEnable(GL_DEPTH_TEST);
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void UiRenderer::HudBoxes(glm::vec2 screen) {
    const auto shows = [](const UiRect& r) {
        const Image* img = r.object->Get<Image>();
        const TextLabel* label = r.object->Get<TextLabel>();
        return (img && img->Enabled() && img->color.a > 0.01f) ||
               (label && label->Enabled() && !label->text.empty());
    };
    const auto big = [&](const UiRect& r) {
        const glm::vec2 size = r.max - r.min;
        return size.x * size.y > 0.25f * screen.x * screen.y;
    };
    // A drawn panel over much of the screen (a dimmed backdrop, a dialog's card) is modal: the
    // widgets under it and its own are out of play while it is open. World text does not dodge
    // them: a sign keeps its place by its thing, dimmed or hidden with the rest of the view,
    // rather than being pushed round the dialog's buttons far from what it names.
    panels_.clear();
    for (const UiRect& r : rects_)
        if (!r.canvas->worldSpace && r.alpha > 0.01f && big(r) && shows(r)) panels_.push_back(&r);
    taken_.clear();
    for (const UiRect& r : rects_) {
        if (r.canvas->worldSpace || r.alpha <= 0.01f || big(r) || !shows(r)) continue;
        const bool modal = std::any_of(panels_.begin(), panels_.end(), [&](const UiRect* q) {
            const bool within = r.min.x >= q->min.x && r.min.y >= q->min.y && r.max.x <= q->max.x &&
                                r.max.y <= q->max.y;
            return within && (r.order < q->order || r.object->IsDescendantOf(*q->object));
        });
        if (!modal) taken_.push_back({r.min, r.max});
    }
}

UiRenderer::Shapes UiRenderer::FitToText(const Canvas& canvas, const UiRect& root,
                                         float pixelsPerUnit) {
    // The lines set in the text stretched across the body, as they will be drawn: the body's
    // right edge comes in by what the widest of them leaves free. Wrapped at a little over half
    // that width they make the tall shape, grown upwards to hold the extra lines. The compact
    // width keeps the emoji (a picture set into the text) with the margin it has on its left.
    Shapes out;
    const UiRect* text = nullptr;
    const TextLabel* label = nullptr;
    for (const UiRect& r : rects_) {
        if (r.canvas != &canvas) continue;
        if (r.object->Get<Image>() && r.object->Parent() && r.object->Parent()->Get<TextLabel>())
            out.compactWidth =
                std::max(out.compactWidth, (r.max.x - root.min.x) + (r.min.x - root.min.x));
        const RectTransform* shape = r.object->Get<RectTransform>();
        if (text || r.object->Parent() != root.object || !shape ||
            shape->anchorMin != glm::vec2(0) || shape->anchorMax != glm::vec2(1))
            continue;
        for (const TextLabel* l : r.object->GetAll<TextLabel>())
            if (!label && l->Enabled() && !l->text.empty()) label = l, text = &r;
    }
    if (!label) return out;
    TextStyle style;
    style.size = label->fontSize * text->scale.y;
    const float pixels = style.size * pixelsPerUnit;
    style.rasterPixels = std::clamp(static_cast<int>(std::lround(pixels * 0.5f)) * 2, 8, 160);
    style.bold = label->bold;
    const glm::vec2 size = text->max - text->min;
    const TextRenderer::Block whole = text_.Measure(label->text, text->min, text->max, style);
    const float spare = std::max(0.0f, size.x - whole.widest - kLineSlack * whole.size);
    const TextRenderer::Block tall =
        text_.Measure(label->text, {0.0f, 0.0f}, {kTallWidth * size.x, 1e6f}, style);
    const float narrower = size.x - spare - (tall.widest + kLineSlack * tall.size);
    if (tall.size >= whole.size * 0.999f && narrower > 0.15f * size.x)
        out.tallBy = {-narrower, std::max(0.0f, tall.height * 1.04f - size.y)};
    if (spare > 0.0f) ShiftEdges(canvas, root, {-spare, 0.0f});
    return out;
}

void UiRenderer::ShiftEdges(const Canvas& canvas, const UiRect& root, glm::vec2 by) {
    // Each rect follows its parent's edges by its anchors, as the layout placed it.
    std::vector<Moved>& moved = moved_;
    moved.clear();
    const GameObject* rootObject = root.object;
    for (UiRect& r : rects_) {
        if (r.canvas != &canvas) continue;
        glm::vec2 low(0.0f), high = by;
        if (r.object != rootObject) {
            const Moved* parent = nullptr;
            for (const Moved& m : moved)
                if (m.object == r.object->Parent()) parent = &m;
            if (!parent) continue;
            low = parent->low, high = parent->high;
            if (const RectTransform* shape = r.object->Get<RectTransform>()) {
                const glm::vec2 l = low + (high - low) * shape->anchorMin;
                high = low + (high - low) * shape->anchorMax;
                low = l;
            }
        }
        r.min += low;
        r.max += high;
        moved.push_back({r.object, low, high});
    }
}

void UiRenderer::KeyBoxes(const World& world, glm::vec2 screen) {
    // What a player watches: people, and what the camera keeps in view (furniture and its
    // target). A box near the screen's size is a floor or a wall, not a thing to keep clear.
    keyBoxes_.clear();
    playerBoxes_.clear();
    const FollowCamera* follow = FollowOf(world);
    const GameObject* followed = follow ? follow->target.Get() : nullptr;
    const auto watched = [&](const GameObject* o) {
        for (; o; o = o->Parent()) {
            if (follow && follow->target.Get() == o) return true;
            if (follow)
                for (const Ref<GameObject>& k : follow->keepClear)
                    if (k.Get() == o) return true;
        }
        return false;
    };
    for (const DrawnBox& d : drawnBoxes_) {
        if (!ThingOnScreen(d, screen)) continue;
        if (d.character || watched(world.Get(d.object))) keyBoxes_.push_back({d.min, d.max});
        if (d.character && followed && d.object == followed->Id())
            playerBoxes_.push_back({d.min, d.max});
    }
}

const GameObject* UiRenderer::ThingOf(const GameObject& o) const {
    for (const GameObject* a = &o; a; a = a->Parent())
        for (const GameObject* t : keptThings_)
            if (t == a) return a;
    return nullptr;
}

void UiRenderer::Things(const World& world, glm::vec2 screen) {
    // The furniture the camera keeps clear of the HUD (couches, shelves, desks) as drawn, each
    // box with the thing it is part of.
    things_.clear();
    keptThings_.clear();
    const FollowCamera* follow = FollowOf(world);
    if (!follow) return;
    for (const Ref<GameObject>& k : follow->keepClear)
        if (const GameObject* o = k.Get()) keptThings_.push_back(o);
    for (const DrawnBox& d : drawnBoxes_) {
        if (d.character || !ThingOnScreen(d, screen)) continue;
        if (const GameObject* o = world.Get(d.object))
            if (const GameObject* thing = ThingOf(*o)) things_.push_back({{d.min, d.max}, thing});
    }
}

void UiRenderer::DrawTail(const UiRect& tail, bool pointsUp, glm::vec2 base, glm::vec2 tip,
                          float pixelsPerUnit, glm::vec2 screen) {
    const Image* img = tail.object->Get<Image>();
    if (!img || !img->Enabled() || tail.alpha <= 0.001f) return;
    const glm::vec4 c = img->color;
    const float a = c.a * tail.alpha;
    if (a <= 0.001f) return;
    // The tail's picture points down (or up), its tip in the middle of its bottom (top) edge:
    // the quad is turned and stretched so that edge's middle lands on the tip and the opposite
    // edge sits on the body.
    const glm::vec2 along = tip - base;
    const float length = glm::length(along);
    if (length < 0.5f) return;
    const glm::vec2 down = along / length;
    const glm::vec2 right(-down.y, down.x);
    const float half = 0.5f * (tail.max.x - tail.min.x) * pixelsPerUnit;
    const glm::vec2 root = base - down * 1.0f;  // a pixel into the body, so no seam shows
    const glm::vec3 corners[4] = {
        glm::vec3(tip - right * half, 0.0f), glm::vec3(tip + right * half, 0.0f),
        glm::vec3(root + right * half, 0.0f), glm::vec3(root - right * half, 0.0f)};
    const SpriteTexture* t = sprites_.Get(img->sprite);
    quads_.Begin(glm::ortho(0.0f, screen.x, 0.0f, screen.y, -1.0f, 1.0f));
    // The corners' first pair is at the tip: the picture's bottom row, or its top row.
    quads_.Quad(corners, {0, pointsUp ? 0.0f : 1.0f}, {1, pointsUp ? 1.0f : 0.0f},
                glm::vec4(glm::vec3(c) * a, a), t ? t->texture : sprites_.White().texture);
    ++drawn_;
    quads_.Flush();
}

void UiRenderer::DrawScreenSpace(const World& world, glm::vec2 screenSize) {
    const Input* input = world.TryService<Input>();
    const glm::vec2 pointer = input ? input->PointerPosition() : glm::vec2(-1.0f);
    const bool held = input && input->PointerHeld();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    quads_.Begin(glm::ortho(0.0f, screenSize.x, 0.0f, screenSize.y, -1.0f, 1.0f));
    for (const UiRect& r : rects_)
        if (!r.canvas->worldSpace) DrawRect(r, pointer, held, 1.0f, true);
    quads_.Flush();
    glDisable(GL_BLEND);
}

}  // namespace cs
