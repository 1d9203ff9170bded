#pragma once

namespace cs {

class SicknessObject;

/// A therapist a bookshelf can hand books to (the player and the assistants). The shelf offers
/// one book per pickup interval; a full stack refuses it.
class BookCarrier {
public:
    /// True when the book was taken onto the stack, false when the stack refused it.
    virtual bool AddBook(const SicknessObject* sickness) = 0;
    /// The shelf of `sickness` stopped handing books to this carrier (it left or stood out of
    /// reach).
    virtual void PickupEnded(const SicknessObject* /*sickness*/) {}

protected:
    ~BookCarrier() = default;
};

}  // namespace cs
