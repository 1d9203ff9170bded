#include "render/BalloonLayout.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <tuple>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

namespace cs {
namespace {

using Box = BalloonLayout::Box;
using Tail = BalloonLayout::Tail;

// Where the balloon's edge meets the tail (share of the edge facing the speaker), and how far out
// from the speaker's figure the balloon stands: a tail's length or two, or a row of balloons
// further out (two speakers side by side stack their balloons, each tail running up beside the
// other). Further rows would need tails longer than a balloon may have.
constexpr float kSlidesAcross[] = {0.5f, 0.35f, 0.65f, 0.2f, 0.8f, 0.08f, 0.92f};
constexpr float kSlidesUp[] = {0.5f, 0.2f, 0.8f};
constexpr float kTailsOut[] = {1.0f, 2.0f};
constexpr int kRowsOut = 1;
constexpr int kAcross = static_cast<int>(std::size(kSlidesAcross));
constexpr int kOut = static_cast<int>(std::size(kTailsOut)) + kRowsOut;
constexpr int kUp = static_cast<int>(std::size(kSlidesUp));
constexpr int kCandidates = 1 + 2 * kAcross * kOut + 2 * kUp * kOut;

// Costs, in pixels of moving the balloon: a covered pixel of something watched outweighs any
// move; a longer tail and a tail away from the head cost a little; the place chosen last frame
// is kept unless another is clearly better, so balloons do not hop between near-equal places.
constexpr float kCoverCost = 20.0f;
constexpr float kMoveCost = 0.5f;
constexpr float kTailCost = 1.0f;
constexpr float kOffHeadCost = 0.3f;
constexpr float kKeepBonus = 400.0f;
// Tails whose spans overlap may cross each other: allowed, but a place without costs less.
constexpr float kTailsMeetCost = 300.0f;
// The tall shape reads a little less easily than the whole balloon; the compact one loses the
// words: worth it rather than covering a good part of a couch or a face, not for an edge of
// one. Each costs as covering this share of the whole balloon's area.
constexpr float kTallCost = 0.003f;
constexpr float kCompactCost = 0.02f;
constexpr float kTipInto = 2.0f;  // pixels the tip reaches into its part's box
// A covered pixel of the player costs this much more than one of anything else watched: the
// player is the one a player must never lose from view.
constexpr float kPlayerCover = 8.0f;

float Overlap(const Box& a, const Box& b) {
    const glm::vec2 lo = glm::max(a.min, b.min), hi = glm::min(a.max, b.max);
    return lo.x < hi.x && lo.y < hi.y ? (hi.x - lo.x) * (hi.y - lo.y) : 0.0f;
}

/// Whether the segment from `a` to `b`, `half` wide on each side, passes through `box`.
bool Crosses(glm::vec2 a, glm::vec2 b, const Box& box, float half) {
    const glm::vec2 lo = box.min - half, hi = box.max + half;
    float t0 = 0.0f, t1 = 1.0f;
    const glm::vec2 d = b - a;
    for (int axis = 0; axis < 2; ++axis) {
        if (std::abs(d[axis]) < 1e-6f) {
            if (a[axis] <= lo[axis] || a[axis] >= hi[axis]) return false;
            continue;
        }
        float near = (lo[axis] - a[axis]) / d[axis], far = (hi[axis] - a[axis]) / d[axis];
        if (near > far) std::swap(near, far);
        t0 = std::max(t0, near);
        t1 = std::min(t1, far);
        if (t0 >= t1) return false;
    }
    return true;
}

/// Whether the segments a-b and c-d cross.
bool Meet(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec2 d) {
    const auto side = [](glm::vec2 p, glm::vec2 q, glm::vec2 r) {
        const float z = (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
        return (z > 0.0f) - (z < 0.0f);
    };
    return side(a, b, c) * side(a, b, d) < 0 && side(c, d, a) * side(c, d, b) < 0;
}

/// A placed balloon's body and tail, which later balloons keep off.
void Take(std::vector<Box>& taken, std::vector<Tail>& tails, const BalloonLayout::Placement& p) {
    taken.push_back(p.body);
    tails.push_back({p.tailBase, p.tailTip});
}

/// The body's lower-left corner for candidate `i` (0: where the content puts it).
glm::vec2 CandidateCorner(int i, const BalloonLayout::Balloon& b, glm::vec2 size, const Box& figure,
                          glm::vec2 headAt, float pad) {
    if (i == 0) return b.natural;
    --i;
    const auto outBy = [&](int k) {
        return k < static_cast<int>(std::size(kTailsOut))
                   ? kTailsOut[k] * b.tailLength
                   : b.tailLength +
                         static_cast<float>(k - static_cast<int>(std::size(kTailsOut)) + 1) *
                             (size.y + pad);
    };
    if (i < 2 * kAcross * kOut) {  // above or below
        const bool above = i < kAcross * kOut;
        i %= kAcross * kOut;
        const float x = headAt.x - kSlidesAcross[i / kOut] * size.x;
        const float out = outBy(i % kOut);
        return {x, above ? figure.max.y + out : figure.min.y - out - size.y};
    }
    i -= 2 * kAcross * kOut;  // right or left, level with the head
    const bool right = i < kUp * kOut;
    i %= kUp * kOut;
    const float y = headAt.y - kSlidesUp[i / kOut] * size.y;
    const float out = outBy(i % kOut);
    return {right ? figure.max.x + out : figure.min.x - out - size.x, y};
}

}  // namespace

bool BalloonLayout::Aim(const Balloon& balloon, const Box& body, glm::vec2& base, glm::vec2& tip) {
    const glm::vec2 headAt = 0.5f * (balloon.head.min + balloon.head.max);
    const glm::vec2 size = body.max - body.min;
    // The tail leaves an edge this far in from its corners at least.
    const float margin = 0.5f * balloon.tailWidth + 0.08f * std::min(size.x, size.y);
    // The tail leaves the edge facing the head, as square to it as the edge allows.
    if (headAt.y < body.min.y || headAt.y > body.max.y) {
        base = {std::clamp(headAt.x, body.min.x + margin,
                           std::max(body.min.x + margin, body.max.x - margin)),
                headAt.y < body.min.y ? body.min.y : body.max.y};
    } else if (headAt.x < body.min.x || headAt.x > body.max.x) {
        base = {headAt.x < body.min.x ? body.min.x : body.max.x,
                std::clamp(headAt.y, body.min.y + margin,
                           std::max(body.min.y + margin, body.max.y - margin))};
    } else {
        return false;
    }
    // Its tip on the nearest of the speaker's parts: a little into that part's box, whose
    // corners may be empty (a limb lies across its box).
    const Box* part = &balloon.head;
    tip = glm::clamp(base, part->min, part->max);
    for (const Box& p : balloon.speaker) {
        const glm::vec2 q = glm::clamp(base, p.min, p.max);
        if (glm::distance(q, base) < glm::distance(tip, base)) {
            tip = q;
            part = &p;
        }
    }
    const glm::vec2 inward = 0.5f * (part->min + part->max) - tip;
    if (const float d = glm::length(inward); d > kTipInto) tip += inward * (kTipInto / d);
    return true;
}

BalloonLayout::Placement BalloonLayout::Place(const Balloon& balloon, std::span<const Box> keys,
                                              std::vector<Box>& taken, std::vector<Tail>& tails,
                                              std::size_t hud, glm::vec2 screen, float pad) {
    Placement best;
    Box figure = balloon.head;
    for (const Box& p : balloon.speaker) {
        figure.min = glm::min(figure.min, p.min);
        figure.max = glm::max(figure.max, p.max);
    }
    const glm::vec2 headAt = 0.5f * (balloon.head.min + balloon.head.max);
    const float halfTail = 0.5f * balloon.tailWidth;
    float bestCost = std::numeric_limits<float>::max();
    // The whole balloon, then its tall and its compact shapes; a choice numbers them in turn.
    const glm::vec2 sizes[] = {balloon.size, balloon.tall, balloon.compact};
    const float shapeCosts[] = {0.0f, kTallCost, kCompactCost};
    for (int shape = 0; shape < 3; ++shape) {
        const glm::vec2 size = sizes[shape];
        if (size.x <= 0.0f || size.y <= 0.0f) continue;
        if (size.x > screen.x - 2.0f * pad || size.y > screen.y - 2.0f * pad) continue;
        const glm::vec2 naturalMid = balloon.natural + 0.5f * balloon.size;
        for (int i = 0; i < kCandidates; ++i) {
            const int choice = shape * kCandidates + i;
            glm::vec2 lo = CandidateCorner(i, balloon, size, figure, headAt, pad);
            lo = glm::clamp(lo, glm::vec2(pad), screen - pad - size);
            const Box body{lo, lo + size};
            glm::vec2 base, tip;
            if (!Aim(balloon, body, base, tip)) continue;  // over the speaker's head
            const float tailLength = glm::distance(tip, base);
            if (balloon.maxTail > 0.0f && tailLength > balloon.maxTail) continue;
            bool open = true, meets = false;
            // No body on what is taken, no tail through it: past balloons and signs by the
            // tail's width, up to the HUD's very edge (a speaker may stand just under it).
            for (std::size_t k = 0; k < taken.size() && open; ++k)
                open = Overlap(body, taken[k]) <= 0.0f &&
                       !Crosses(base, tip, taken[k], k < hud ? 0.0f : halfTail);
            for (std::size_t k = 0; k < tails.size() && open; ++k) {
                open = !Crosses(tails[k].base, tails[k].tip, body, halfTail);
                meets = meets || Meet(base, tip, tails[k].base, tails[k].tip);
            }
            if (!open) continue;
            float cost = kMoveCost * glm::distance(lo + 0.5f * size, naturalMid) +
                         kTailCost * std::max(0.0f, tailLength - balloon.tailLength) +
                         kOffHeadCost * glm::distance(tip, headAt);
            if (meets) cost += kTailsMeetCost;
            cost += kCoverCost * shapeCosts[shape] * balloon.size.x * balloon.size.y;
            // Last frame's place is kept against small gains, but not over the player, who
            // would stay hidden until the gain of leaving grew past the bonus; and the player
            // weighs more than the rest of what a balloon keeps off.
            float overPlayer = 0.0f;
            for (const Box& b : balloon.player) overPlayer += Overlap(body, b);
            if (choice == balloon.lastChoice && overPlayer <= 0.0f) cost -= kKeepBonus;
            cost += kCoverCost * kPlayerCover * overPlayer;
            // What it covers last, and only while it may still beat the best.
            float covered = 0.0f;
            for (std::size_t k = 0; k < keys.size() && cost < bestCost; ++k) {
                const float over = Overlap(body, keys[k]);
                covered += over;
                cost += kCoverCost * over;
            }
            if (cost < bestCost) {
                bestCost = cost;
                best = {body, base, tip, choice, static_cast<Shape>(shape), cost, covered};
            }
        }
    }
    if (best.choice >= 0) Take(taken, tails, best);
    return best;
}

BalloonLayout::Box BalloonLayout::OffHud(Box body, std::span<const Box> taken, std::size_t hud,
                                         glm::vec2 screen, float pad) {
    hud = std::min(hud, taken.size());
    const auto free = [&](float dy) {
        const Box b{body.min + glm::vec2(0.0f, dy), body.max + glm::vec2(0.0f, dy)};
        if (b.min.y < pad - 0.5f || b.max.y > screen.y - pad + 0.5f) return false;
        for (std::size_t k = 0; k < hud; ++k)
            if (Overlap(b, taken[k]) > 0.0f) return false;
        return true;
    };
    if (free(0.0f)) return body;
    // The heights just clear of each HUD box, above or below it: the nearest free one.
    float best = 0.0f;
    bool found = false;
    for (std::size_t k = 0; k < hud; ++k)
        for (const float dy :
             {taken[k].min.y - pad * 0.5f - body.max.y, taken[k].max.y + pad * 0.5f - body.min.y})
            if ((!found || std::abs(dy) < std::abs(best)) && free(dy)) {
                best = dy;
                found = true;
            }
    body.min.y += best;
    body.max.y += best;
    return body;
}

void BalloonLayout::PlaceAll(std::span<const Balloon> balloons, std::span<const Box> keys,
                             std::vector<Box>& taken, std::vector<Tail>& tails, std::size_t hud,
                             glm::vec2 screen, float pad, bool search, std::vector<int>& order,
                             std::vector<Placement>& out) {
    const std::size_t n = balloons.size();
    out.assign(n, Placement{});
    if (order.size() != n) {
        order.resize(n);
        for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<int>(i);
    }
    const std::size_t takenBefore = taken.size(), tailsBefore = tails.size();
    // An order's score: balloons left without a place first, then what they cover, then the
    // sum of their costs.
    const auto attempt = [&](const std::vector<int>& o, std::vector<Placement>& placed) {
        taken.resize(takenBefore);
        tails.resize(tailsBefore);
        std::tuple<int, float, float> score{0, 0.0f, 0.0f};
        for (const int i : o) {
            Placement& p = placed[static_cast<std::size_t>(i)];
            p = Place(balloons[static_cast<std::size_t>(i)], keys, taken, tails, hud, screen, pad);
            if (p.choice < 0) {
                ++std::get<0>(score);
            } else {
                std::get<1>(score) += p.covered;
                std::get<2>(score) += p.cost;
            }
        }
        return score;
    };
    auto best = attempt(order, out);
    // Everything placed and nothing covered: the usual frame stops here.
    if (!search || n < 2 || (std::get<0>(best) == 0 && std::get<1>(best) <= 0.0f)) return;
    std::vector<int> tried = order, bestOrder = order;
    std::vector<Placement> placed(n);
    const auto consider = [&](const std::vector<int>& o) {
        const auto score = attempt(o, placed);
        if (score < best) {
            best = score;
            bestOrder = o;
            out = placed;
        }
    };
    if (n <= 3) {
        std::sort(tried.begin(), tried.end());
        do {
            if (tried != order) consider(tried);
        } while (std::next_permutation(tried.begin(), tried.end()));
    } else {  // each balloon first once, the rest after it in turn and in reverse
        std::sort(tried.begin(), tried.end());
        for (std::size_t r = 0; r < n; ++r) {
            std::rotate(tried.begin(), tried.begin() + 1, tried.end());
            consider(tried);
            std::reverse(tried.begin() + 1, tried.end());
            consider(tried);
            std::reverse(tried.begin() + 1, tried.end());
        }
    }
    order = bestOrder;
    // Leave `taken` as the chosen order made it.
    taken.resize(takenBefore);
    tails.resize(tailsBefore);
    for (const Placement& p : out)
        if (p.choice >= 0) Take(taken, tails, p);
}

}  // namespace cs
