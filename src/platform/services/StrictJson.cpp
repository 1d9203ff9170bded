/*
 * Builds a JSON tree from outside text, stopping at the first thing the strict rules refuse, and
 * words the messages about such text. The library's parser calls StrictSax as it meets values,
 * keys and brackets; a handler that returns false after filling in the error ends the parse. The
 * stack of open lists and objects gives both the place for the next value and the path a message
 * names.
 */
#include "platform/services/StrictJson.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/services/Spelling.hpp"

namespace cs {
namespace {

using Json = nlohmann::ordered_json;

// One step of a JSON pointer, where '~' and '/' must be escaped: "a/b" gives "/a~1b". Going letter
// by letter keeps the '~' of a new "~1" from being escaped again.
std::string Step(std::string_view key) {
    std::string s = "/";
    for (const char c : key) {
        if (c == '~')
            s += "~0";
        else if (c == '/')
            s += "~1";
        else
            s += c;
    }
    return s;
}

// Builds the document like the library's own DOM parser, refusing what StrictJson refuses.
class StrictSax {
public:
    StrictSax(Json& root, JsonTextError& error, std::size_t maxDepth)
        : root_(root), error_(error), maxDepth_(maxDepth) {}

    bool null() { return Value(nullptr); }
    bool boolean(bool b) { return Value(b); }
    bool number_integer(Json::number_integer_t n) { return Value(n); }
    bool number_unsigned(Json::number_unsigned_t n) { return Value(n); }
    bool number_float(Json::number_float_t x, const Json::string_t& text) {
        // 1e39 fits a double but not a float and is refused here; 1e400 overflows the double too
        // and reaches parse_error as 406.
        if (!std::isfinite(x) || std::abs(x) > std::numeric_limits<float>::max())
            return Refuse(Here(), "a number within the float range (about ±3.4e38)", text);
        return Value(x);
    }
    bool string(Json::string_t& s) { return Value(std::move(s)); }
    bool binary(Json::binary_t& b) { return Value(std::move(b)); }

    bool start_object(std::size_t /*elements*/) { return Open(Json::value_t::object); }
    bool start_array(std::size_t /*elements*/) { return Open(Json::value_t::array); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }

    bool key(Json::string_t& k) {
        Frame& top = open_.back();
        // key_ still holds the previous key at this point, so the path is built from k and not by
        // Here().
        if (top.value->contains(k))
            return Refuse(top.path + Step(k), "each key once in an object",
                          Json(k).dump() + " again");
        key_ = k;
        return true;
    }

    bool parse_error(std::size_t /*position*/, const std::string& token,
                     const nlohmann::detail::exception& e) {
        if (error_) return false;  // a refusal of ours stopped the parse first
        if (e.id == 406)           // the library's "number overflow": beyond a double
            return Refuse(Here(), "a number within the float range (about ±3.4e38)", token);
        // "[json.exception.parse_error.101] parse error at line 3, column 4: ..."
        std::string what = e.what();
        if (const std::size_t at = what.find("parse error"); at != std::string::npos)
            what = what.substr(at);
        return Refuse("", "valid JSON", "a " + what);
    }

private:
    struct Frame {
        // Points into the tree. A list or object gains no items while one inside it is open, so
        // its storage stays put and the pointer holds until Close.
        Json* value;
        std::string path;
        std::size_t items = 0;
    };

    // Where the next value goes, as a JSON pointer.
    std::string Here() const {
        if (open_.empty()) return "";
        const Frame& top = open_.back();
        // In a list at "/rooms" that already has two items, the next value is "/rooms/2".
        return top.path + (top.value->is_array() ? "/" + std::to_string(top.items) : Step(key_));
    }

    template <class V>
    Json* Place(V&& v) {
        if (open_.empty()) {
            root_ = Json(std::forward<V>(v));
            return &root_;
        }
        Frame& top = open_.back();
        ++top.items;
        if (top.value->is_array()) {
            top.value->push_back(Json(std::forward<V>(v)));
            return &top.value->back();
        }
        // key() has refused repeats, so this adds a fresh entry and never overwrites one.
        Json& slot = (*top.value)[key_];
        slot = Json(std::forward<V>(v));
        return &slot;
    }

    template <class V>
    bool Value(V&& v) {
        Place(std::forward<V>(v));
        return true;
    }

    bool Open(Json::value_t type) {
        // With a limit of 2, [[1]] passes and [[[1]]] stops at the third bracket, before anything
        // is placed for it.
        if (open_.size() >= maxDepth_)
            return Refuse("",
                          "lists and objects nested at most " + std::to_string(maxDepth_) + " deep",
                          "deeper nesting");
        // Must come before Place, which counts the item: afterwards Here() would name the
        // following index.
        std::string path = Here();
        Json* value = Place(type);
        open_.push_back({value, std::move(path)});
        return true;
    }

    bool Close() {
        open_.pop_back();
        return true;
    }

    bool Refuse(std::string path, std::string expected, std::string found) {
        error_ = {std::move(path), std::move(expected), std::move(found)};
        return false;
    }

    Json& root_;
    JsonTextError& error_;
    std::size_t maxDepth_;
    std::vector<Frame> open_;
    // One key serves all levels: once a nested object closes, its parent gets a new key before
    // reading this again.
    std::string key_;
};

}  // namespace

std::string JsonTextError::Message() const {
    std::string m;
    if (!path.empty()) m = path + ": ";
    return m + "expected " + expected + ", found " + found;
}

nlohmann::ordered_json StrictJson::Parse(std::string_view text, JsonTextError& error,
                                         std::size_t maxDepth) {
    error = {};
    Json root;
    StrictSax sax(root, error, maxDepth);
    // The true makes text after the document an error; the false keeps comments refused.
    const bool ok = Json::sax_parse(text.begin(), text.end(), &sax,
                                    nlohmann::detail::input_format_t::json, true, false);
    if (!ok || error) {
        if (!error) error = {"", "valid JSON", "a text the parser refused"};
        // The parse may have stopped with root half built, so a null goes back in its place.
        return Json();
    }
    return root;
}

namespace JsonWords {

std::string Shown(const Json& value) {
    if (value.is_object()) return value.empty() ? "an empty object" : "an object";
    std::string text = value.dump();
    constexpr std::size_t kMax = 60;
    // 57 bytes and three dots make exactly kMax.
    if (text.size() > kMax) text = text.substr(0, kMax - 3) + "...";
    return text;
}

JsonTextError UnknownKey(const Json& object, const std::string& path, std::string_view what,
                         const std::vector<std::string_view>& known) {
    // Expects an object: a list would be walked too, with its indexes as keys.
    for (const auto& [key, value] : object.items()) {
        if (std::find(known.begin(), known.end(), key) != known.end()) continue;
        std::string list;
        // The first entry is tested before the last, so a single known key gets no " and ".
        for (std::size_t i = 0; i < known.size(); ++i)
            list.append(i == 0 ? "" : i + 1 == known.size() ? " and " : ", ").append(known[i]);
        return {path + Step(key), "a key of " + std::string(what) + " (" + list + ")",
                "an unknown key " + Json(key).dump() + DidYouMean(key, known)};
    }
    return {};
}

}  // namespace JsonWords

}  // namespace cs
