#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace cs {

/// ` (did you mean "x"?)` for the closest candidate within two edits (case aside), else "".
/// Every message about a misspelt key or name ends with it.
std::string DidYouMean(std::string_view word, const std::vector<std::string_view>& candidates);

}  // namespace cs
