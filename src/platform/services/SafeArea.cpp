/*
 * Turns each unusable screen edge into zero before storing it, so readers can use the insets
 * unchecked.
 */
#include "platform/services/SafeArea.hpp"

#include <cmath>

namespace cs {
namespace {
float Edge(float v) {
    return std::isfinite(v) && v > 0.0f ? v : 0.0f;
}
}  // namespace

void SafeArea::SetInsets(ScreenInsets insets) {
    insets_ = {Edge(insets.top), Edge(insets.bottom), Edge(insets.left), Edge(insets.right)};
}

}  // namespace cs
