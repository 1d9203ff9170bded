/*
 * Builds the phrases and JSON pointer steps that content errors are put together from. TypePhrase
 * splits a type name into words and adds an article, and KindPhrase uses it to say what a
 * reference field expects. PathStep extends the location of an error by one step at a time. The
 * functions keep no state and return fresh strings, so they can be called in any order.
 */
#include "data/ContentWords.hpp"

#include <algorithm>
#include <cctype>

#include "platform/scene/ComponentType.hpp"
#include "platform/scene/Field.hpp"
#include "platform/services/Spelling.hpp"
#include "platform/services/StrictJson.hpp"

namespace cs::ContentWords {
namespace {

bool IsUpper(char c) {
    return std::isupper(static_cast<unsigned char>(c)) != 0;
}
bool IsLower(char c) {
    return std::islower(static_cast<unsigned char>(c)) != 0;
}

std::vector<std::string> SplitWords(std::string_view name) {
    std::vector<std::string> words;
    std::string word;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c == '_' || c == ' ') {
            // A moved-from string has no specified content, so the clear() after this is what
            // makes the next word start empty. The emptiness test keeps repeated or leading
            // separators from producing empty words.
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
            continue;
        }
        // A word starts at an upper-case letter after a lower-case one, or at the last capital
        // of an acronym that a lower-case letter follows ("UIRoot": "UI", "Root").
        const bool boundary =
            !word.empty() && IsUpper(c) &&
            (IsLower(name[i - 1]) || (i + 1 < name.size() && IsLower(name[i + 1])));
        // A boundary needs a non-empty `word`, so at least one character has been read and name[i
        // - 1] is in range. In "UIRoot" the R follows a capital but comes before a lower-case "o",
        // so "UI" is closed there.
        if (boundary) {
            words.push_back(std::move(word));
            word.clear();
        }
        word += c;
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

std::string WithArticle(std::string phrase) {
    const char first = phrase.empty()
                           ? 'x'
                           : static_cast<char>(std::tolower(static_cast<unsigned char>(phrase[0])));
    const bool vowel = std::string_view("aeiou").find(first) != std::string_view::npos;
    return (vowel ? "an " : "a ") + phrase;
}

}  // namespace

std::string TypePhrase(std::string_view typeName) {
    std::string phrase;
    for (const std::string& w : SplitWords(typeName)) {
        if (!phrase.empty()) phrase += ' ';
        // A word of two or more characters with no lower-case letter keeps its spelling, so "UI"
        // stays as it is. A single capital is lowered like an ordinary word.
        const bool acronym =
            w.size() > 1 && std::all_of(w.begin(), w.end(), [](char c) { return !IsLower(c); });
        if (acronym) {
            phrase += w;
        } else {
            for (char c : w)
                phrase += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return WithArticle(phrase);
}

std::string KindPhrase(const FieldInfo& field, bool asListItem) {
    // The recursive call passes true for `asListItem`, which skips this line and describes the
    // item kind, so a list of Int reads "a list, each item a whole number".
    if (field.isList && !asListItem) return "a list, each item " + KindPhrase(field, true);
    switch (field.kind) {
        case FieldKind::Bool:
            return "true or false";
        case FieldKind::Int:
            return "a whole number";
        case FieldKind::Float:
            return "a number";
        case FieldKind::String:
            return "a string";
        case FieldKind::Vec2:
            return "two numbers [x, y]";
        case FieldKind::Vec3:
            return "three numbers [x, y, z]";
        case FieldKind::Color:
            return "a colour (\"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a] in 0..1)";
        case FieldKind::Sprite:
            return "a sprite (\"emoji:<hex code>\" or a file under content/)";
        case FieldKind::Object:
            return "a reference to an object (\"#id\", \"#id/Child\" or \"Root/Child\")";
        case FieldKind::Component: {
            // A field may leave its component type open; the phrase then shows the "#id:TypeName"
            // form, in which the author names the type.
            const ComponentType* t = field.componentType ? field.componentType() : nullptr;
            return t ? "a reference to " + TypePhrase(t->name)
                     : std::string("a reference to a component (\"#id:TypeName\")");
        }
        case FieldKind::Template:
            return "a template reference (\"template:<name>\")";
        // The type name appears twice: as readable words and, in the example, with its exact
        // spelling, because the reference prefix is compared literally. A type named FoodItem
        // gives: a reference to a food item ("FoodItem:<Name>").
        case FieldKind::Asset: {
            const AssetType* t = field.assetType ? field.assetType() : nullptr;
            const std::string name = t ? std::string(t->name) : "asset";
            return "a reference to " + TypePhrase(name) + " (\"" + name + ":<Name>\")";
        }
        case FieldKind::Curve:
            return "an animation curve (a list of keys [time, value] or [time, value, inTangent, "
                   "outTangent], or {\"keys\": [...], \"preWrap\": ..., \"postWrap\": ...})";
        case FieldKind::Gradient:
            return "a colour gradient (a list of [time, colour], or {\"colorKeys\": [...], "
                   "\"alphaKeys\": [...], \"mode\": \"blend\" or \"fixed\"})";
        case FieldKind::Enum: {
            std::string out;
            const std::size_t n = field.enumNames.size();
            for (std::size_t i = 0; i < n; ++i) {
                // The last name is joined with "or" and earlier ones with commas, so three names
                // read: one of "a", "b" or "c". A single name stands alone, without "one of".
                if (i > 0) out += i + 1 == n ? " or " : ", ";
                out.append(1, '"').append(field.enumNames[i]).append(1, '"');
            }
            return n == 1 ? out : "one of " + out;
        }
    }
    return "a value";
}

std::string Describe(const ContentJson& value) {
    return JsonWords::Shown(value);
}

std::string Suggestion(std::string_view word, const std::vector<std::string_view>& candidates) {
    return DidYouMean(word, candidates);
}

// Escapes in a single pass, so the "~" written for a slash is not escaped again: "a/b~c" becomes
// "/a~1b~0c".
std::string PathStep(std::string_view key) {
    std::string out = "/";
    for (char c : key) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

std::string PathStep(std::size_t index) {
    std::string step = std::to_string(index);
    step.insert(step.begin(), '/');  // not "/" + s: GCC 12 warns falsely (-Wrestrict) on that
    return step;
}

std::string JoinNames(const std::vector<std::string_view>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Two names give "a and b" with no comma, one name is returned bare, and an empty list
        // gives "".
        if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
        out += names[i];
    }
    return out;
}

}  // namespace cs::ContentWords
