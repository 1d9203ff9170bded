/*
 * Keeps the books a therapist carries, working directly on that component's own book list, slot
 * list and holding flag, so a BookStack can be built afresh for each call. A book's index in the
 * list is also the index of the slot it hangs on: AddBook fills slot n when n books are carried,
 * and UseBookAndReOrder seats the rest again after taking one out. The pulse and reading
 * animations run as routines beside this bookkeeping, and they test their objects again after a
 * wait because these may be destroyed meanwhile.
 */
#include "therapists/BookStack.hpp"

#include "data/SicknessObject.hpp"
#include "platform/scene/Component.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"
#include "platform/tween/TweenSystem.hpp"

namespace cs {

namespace {

constexpr float kPulseScale = 1.4f;
constexpr float kPulseHalf = 0.3f;  // seconds each way
constexpr float kFlyToHand = 0.3f;
constexpr float kOpen = 0.3f;
constexpr float kPageTurn = 0.4f;
constexpr int kPageTurns = 10;

// Only the swelling is awaited. The shrink is started and left to the tween system, so the routine
// ends after 0.3 s while the slot needs another 0.3 s to return to scale 1.
Routine PulseSlot(World& world, Ref<GameObject> slot) {
    if (!slot) co_return;
    co_await world.Tweens().ScaleTo(*slot, kPulseScale, kPulseHalf);
    if (slot) world.Tweens().ScaleTo(*slot, 1.0f, kPulseHalf);
}

Routine Read(World& world, Ref<GameObject> book, Ref<GameObject> hand) {
    if (!book) co_return;
    // A read book is never seen again and nothing names it, so it goes, like a patient that
    // left: one kept per treatment would grow the clinic without end.
    if (!hand || hand == book) {
        world.Destroy(*book);
        co_return;
    }
    // The world pose is kept on this change of parent, so the flight to the hand's origin starts
    // from where the book was on the stack.
    book->SetParent(hand, true);
    book->SetLocalEuler(glm::vec3(0.0f));
    co_await world.Tweens().LocalMove(*book, glm::vec3(0.0f), kFlyToHand);

    if (!book) co_return;
    // The template promises three children; a book without them is just flown in and removed.
    GameObject* coverA = book->Child(0);
    GameObject* coverB = book->Child(1);
    // The page is held as a Ref because it is used across many waits; the covers are touched only
    // before the next wait, so plain pointers do.
    const Ref<GameObject> page = book->Child(2);
    if (coverA && coverB && page) {
        world.Tweens().LocalRotate(*coverB, QuatFromEuler({0.0f, -180.0f, 105.0f}), kOpen);
        world.Tweens().LocalRotate(*coverA, QuatFromEuler({0.0f, -180.0f, 90.0f}), kOpen);
        const glm::quat turned = QuatFromEuler({0.0f, -180.0f, -50.0f});
        const glm::quat flat = QuatFromEuler({0.0f, -180.0f, 90.0f});
        // Each turn takes 0.4 s and then snaps the page back in no time, so one page looks like
        // ten, over about 4 s. The covers are still opening during the first turn, as their tweens
        // are not awaited.
        for (int turn = 0; turn < kPageTurns; ++turn) {
            if (!page) co_return;
            co_await world.Tweens().LocalRotate(*page, turned, kPageTurn);
            if (!page) co_return;
            co_await world.Tweens().LocalRotate(*page, flat, 0.0f);
        }
    }
    if (book) world.Destroy(*book);
}

}  // namespace

BookStack::BookStack(Component& owner, std::vector<Ref<GameObject>>& pickedUpBooks,
                     const std::vector<Ref<GameObject>>& bookPositions, int pickupLimit,
                     GameObject* bookOndHandPosition, bool& isHolding)
    : owner_(owner),
      books_(pickedUpBooks),
      slots_(bookPositions),
      pickupLimit_(pickupLimit),
      hand_(bookOndHandPosition),
      isHolding_(isHolding) {}

// Whichever limit is lower decides. With 5 slots and a limit of 2, a fourth book is refused (3 >
// 2); with 2 slots and a limit of 5, the third is (2 > 1). The casts to int matter for an empty
// slot list: 0 > -1 counts as full, where unsigned arithmetic would wrap around.
bool BookStack::Full() const {
    const int n = static_cast<int>(books_.size());
    return n > static_cast<int>(slots_.size()) - 1 || n > pickupLimit_;
}

GameObject* BookStack::AddBook(const SicknessObject* sickness) {
    if (Full()) return nullptr;
    const int n = static_cast<int>(books_.size());
    if (!sickness || !sickness->bookTemplate.root) return nullptr;
    GameObject* slot = slots_[static_cast<std::size_t>(n)];
    if (!slot) return nullptr;

    World& world = owner_.GetWorld();
    GameObject& book = world.Instantiate(*sickness->bookTemplate.root, slot);
    book.SetLocalPosition(glm::vec3(0.0f));
    book.SetLocalEuler(glm::vec3(0.0f));
    // This must follow the instantiation under the slot, because ShakeBook finds the slot to pulse
    // through the book's parent.
    owner_.StartRoutine(ShakeBook(book));
    // Room for a full stack with the first book, so a stack higher than ever allocates nothing.
    if (books_.capacity() < slots_.size()) books_.reserve(slots_.size());
    books_.push_back(&book);
    isHolding_ = true;
    // FindTopBook compares this name with the sickness's, so without it the book could never be
    // used for a treatment.
    book.SetName(sickness->Name());
    book.SetActive(true);
    return &book;
}

// Searches from the top down, so of several books for one sickness the last one added is found.
// Entries whose object is gone are skipped.
int BookStack::FindTopBook(const SicknessObject* sickness) const {
    if (!sickness) return -1;
    for (int i = static_cast<int>(books_.size()) - 1; i >= 0; --i) {
        const GameObject* book = books_[static_cast<std::size_t>(i)];
        if (book && book->Name() == sickness->Name()) return i;
    }
    return -1;
}

bool BookStack::UseBookAndReOrder(const SicknessObject* sickness) {
    const int index = FindTopBook(sickness);
    if (index >= 0) {
        GameObject* book = books_[static_cast<std::size_t>(index)];
        // The book leaves the list before the others are seated again, so the loop below cannot
        // pull it back from the hand. With A, B, C carried and B used, C drops from index 2 to
        // index 1 and moves to slot 1.
        books_.erase(books_.begin() + index);
        if (book) owner_.StartRoutine(ReadBook(*book, hand_));
        // The slot's own pose at scale 1: keeping the world pose would carry a pulsing slot's
        // scale (of the slot left or the one entered) into the book for good.
        for (std::size_t i = 0; i < books_.size() && i < slots_.size(); ++i) {
            if (!books_[i] || !slots_[i]) continue;
            books_[i]->SetParent(slots_[i], false);
            books_[i]->SetLocalPosition(glm::vec3(0.0f));
            books_[i]->SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
            books_[i]->SetLocalScale(glm::vec3(1.0f));
        }
    }
    if (books_.empty()) isHolding_ = false;
    return index >= 0;
}

// The last entry has none above it, so no other book has to move. An entry whose book is already
// gone is still removed and still counts as put back.
bool BookStack::PutBackTopBook() {
    if (books_.empty()) return false;
    GameObject* book = books_.back().Get();
    books_.pop_back();
    if (book && !book->IsDestroyed()) owner_.GetWorld().Destroy(*book);
    if (books_.empty()) isHolding_ = false;
    return true;
}

// The list's length is not enough here, since an entry stays in it after its object has been
// destroyed.
bool BookStack::HasLiveBook() const {
    for (const GameObject* book : books_)
        if (book) return true;
    return false;
}

void BookStack::SetBooksActive(bool active) {
    for (GameObject* book : books_)
        if (book) book->SetActive(active);
}

Routine BookStack::ShakeBook(GameObject& book) {
    return PulseSlot(book.GetWorld(), book.Parent());
}

// Turns both pointers into Refs before the routine begins, so the reading can outlast the caller's
// book reference.
Routine BookStack::ReadBook(GameObject& book, GameObject* hand) {
    return Read(book.GetWorld(), &book, hand);
}

}  // namespace cs
