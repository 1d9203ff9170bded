#pragma once

namespace cs {

/// Screen edges a notch, rounded corners or system bars cover, in screen pixels.
struct ScreenInsets {
    float top = 0.0f;
    float bottom = 0.0f;
    float left = 0.0f;
    float right = 0.0f;
    bool operator==(const ScreenInsets&) const = default;
};

/// The part of the screen the HUD may use. The window fills it from the platform (its usable
/// bounds) or from the player's setting; headless runs and tests keep it zero unless told.
class SafeArea {
public:
    /// Negative or non-finite edges count as zero.
    void SetInsets(ScreenInsets insets);
    const ScreenInsets& Insets() const { return insets_; }

private:
    ScreenInsets insets_;
};

}  // namespace cs
