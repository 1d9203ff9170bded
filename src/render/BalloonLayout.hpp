#pragma once
#include <span>
#include <vector>

#include <glm/vec2.hpp>

namespace cs {

/// Where a speech balloon goes on screen, beside whoever says it: clear of the HUD and of the
/// balloons and signs already placed, covering as little as it can of the things a player
/// watches (furniture, people, its own speaker), and its tail reaching from the balloon's edge to
/// the speaker. Screen pixels, origin bottom-left.
class BalloonLayout {
public:
    struct Box {
        glm::vec2 min{0.0f}, max{0.0f};
    };
    struct Tail {
        glm::vec2 base{0.0f}, tip{0.0f};
    };
    enum class Shape { Whole, Tall, Compact };
    struct Balloon {
        glm::vec2 size{0.0f};     // the balloon's body, its tail left out
        glm::vec2 natural{0.0f};  // the body's lower-left corner where the content puts it
        float tailLength = 0.0f;  // the tail as drawn in the content
        float tailWidth = 0.0f;
        float maxTail = 0.0f;     // the longest tail it may have (0: no bound)
        glm::vec2 tall{0.0f};     // the body narrower and taller, its lines wrapped shorter, or 0
        glm::vec2 compact{0.0f};  // the body with its text left out (the emoji alone), or 0
        std::span<const Box> speaker;  // the speaker's parts (limbs, head) as drawn
        Box head;                      // the speaker's head (or what stands for it)
        int lastChoice = -1;           // the candidate chosen last frame, kept while it holds
        std::span<const Box> player;   // the player's parts: a place over them is not kept
    };
    struct Placement {
        Box body;
        glm::vec2 tailBase{0.0f};  // on the body's edge
        glm::vec2 tailTip{0.0f};   // at the speaker
        int choice = -1;           // -1 when nothing fits: the caller keeps its own place
        Shape shape = Shape::Whole;
        float cost = 0.0f;
        float covered = 0.0f;  // pixels of `keys` under the body (counted per box)
    };

    /// Picks the best free place for `balloon` on a `screen` of pixels, `pad` from its edges.
    /// `keys` are the boxes to keep uncovered, `taken` the boxes no body may overlap (the HUD
    /// first, `hud` of them, then balloons and signs), `tails` the tails placed so far, which
    /// no body lies on either. No tail crosses the HUD or another balloon or
    /// sign, nor grows past `maxTail`. Where the whole balloon finds no good place, its tall
    /// shape may, and its compact one last. The chosen body is added to `taken`, its tail to
    /// `tails`.
    static Placement Place(const Balloon& balloon, std::span<const Box> keys,
                           std::vector<Box>& taken, std::vector<Tail>& tails, std::size_t hud,
                           glm::vec2 screen, float pad);
    /// The tail of `balloon` with its body at `body`: from the edge facing the speaker's head to
    /// the nearest of the speaker's parts. False when the body lies over the head.
    static bool Aim(const Balloon& balloon, const Box& body, glm::vec2& base, glm::vec2& tip);
    /// `body` moved up or down, the least it takes, off the first `hud` boxes of `taken` and
    /// kept on the `screen`, `pad` from its edges (it stays where it is when nothing is free).
    static Box OffHud(Box body, std::span<const Box> taken, std::size_t hud, glm::vec2 screen,
                      float pad);
    /// Places several balloons one after another; `out` gets one placement per balloon, in
    /// their order. `order` is the order tried first and, on return, the one used. With
    /// `search`, when that order leaves one unplaced or covering something, other orders are
    /// tried (every order of three, else each balloon first with the rest in turn and in
    /// reverse) and the one that fits best is kept.
    static void PlaceAll(std::span<const Balloon> balloons, std::span<const Box> keys,
                         std::vector<Box>& taken, std::vector<Tail>& tails, std::size_t hud,
                         glm::vec2 screen, float pad, bool search, std::vector<int>& order,
                         std::vector<Placement>& out);
};

}  // namespace cs
