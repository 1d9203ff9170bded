#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "data/ContentError.hpp"

namespace cs {

struct FieldInfo;

/// The words content error messages are made of.
namespace ContentWords {

/// A readable phrase with its article: "TextLabel" gives "a text label", "UIRoot" "a UI root".
std::string TypePhrase(std::string_view typeName);
/// What a field of this kind must hold, for "expected ..." (a list describes its items).
std::string KindPhrase(const FieldInfo& field, bool asListItem = false);
/// A JSON value as it appears in the file, shortened when long.
std::string Describe(const ContentJson& value);
/// ` (did you mean "x"?)` for the closest candidate within a few edits, else "".
std::string Suggestion(std::string_view word, const std::vector<std::string_view>& candidates);
/// One JSON pointer step ("/" and "~" escaped).
std::string PathStep(std::string_view key);
std::string PathStep(std::size_t index);
/// "a, b and c" for short lists, for naming the allowed choices.
std::string JoinNames(const std::vector<std::string_view>& names);

}  // namespace ContentWords
}  // namespace cs
