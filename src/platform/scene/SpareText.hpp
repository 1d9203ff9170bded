#pragma once
#include <string>

namespace cs {

/// Text buffers given back by freed components, kept for the next copy: a component copied
/// from a template for every patient (a label, an animator's controller path) takes a kept
/// buffer for its text instead of allocating one. Main thread only, as components are.
class SpareText {
public:
    /// A copy of `text`, in the largest kept buffer when there is one (so it allocates only
    /// when none is kept, or `text` is longer than every kept buffer).
    static std::string Copy(const std::string& text);
    /// Takes the buffer of a freed component's text, when it has one of its own and fewer
    /// than a few dozen are kept.
    static void GiveBack(std::string& text) noexcept;
};

}  // namespace cs
