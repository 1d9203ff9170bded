#pragma once
#include <vector>

#include "platform/routine/Routine.hpp"
#include "platform/scene/Ref.hpp"

namespace cs {

class Component;
class GameObject;
class SicknessObject;

/// The carried book stack, shared by the player and the assistant therapists: a short-lived
/// view over the stack fields of the therapist component that owns them. Books are matched to
/// a sickness only by the book object's name, which is the sickness asset's own name.
class BookStack {
public:
    BookStack(Component& owner, std::vector<Ref<GameObject>>& pickedUpBooks,
              const std::vector<Ref<GameObject>>& bookPositions, int pickupLimit,
              GameObject* bookOndHandPosition, bool& isHolding);

    /// Puts a new book of `sickness` into the lowest free slot and pulses the slot. Refused
    /// (null) once the stack holds more than pickupLimit books or every slot is taken; so a
    /// stack ends with up to pickupLimit + 1 books. The caller adds its own steps after this.
    GameObject* AddBook(const SicknessObject* sickness);
    /// Takes the topmost book of `sickness` into the hand to be read and closes the gap. False,
    /// and nothing changes, when no such book is carried.
    bool UseBookAndReOrder(const SicknessObject* sickness);

    /// Takes the topmost book off the stack for good (put back at a returns cart). False when
    /// the stack is empty.
    bool PutBackTopBook();

    /// Index of the topmost book of `sickness` in the stack, or -1.
    int FindTopBook(const SicknessObject* sickness) const;
    bool Carries(const SicknessObject* sickness) const { return FindTopBook(sickness) >= 0; }
    /// No further book fits (AddBook would refuse one).
    bool Full() const;
    /// At least one carried book still exists.
    bool HasLiveBook() const;
    /// Hides or shows every carried book (while its therapist sits for a treatment).
    void SetBooksActive(bool active);

    /// Pulse of the book's slot: up to 1.4 and back to 1, 0.3 s each way. The slot is taken
    /// when the pulse starts, so a book that moves on meanwhile does not strand it enlarged.
    static Routine ShakeBook(GameObject& book);
    /// Flies the book into `hand`, opens it, turns its page ten times, then destroys it.
    /// Without a hand slot the book is destroyed at once.
    static Routine ReadBook(GameObject& book, GameObject* hand);

private:
    Component& owner_;
    std::vector<Ref<GameObject>>& books_;
    const std::vector<Ref<GameObject>>& slots_;
    int pickupLimit_;
    GameObject* hand_;
    bool& isHolding_;
};

}  // namespace cs
