/*
 * Turns JSON text into a time-ordered list of input events and plays it into Input and World.
 * Parse checks the whole document and stops at the first fault, so a script either loads
 * completely or not at all; Load adds only the file reading. Input calls Pump at the start of a
 * frame, before it latches its state, so what is fed here is seen in that same frame. Between
 * calls, next_ marks the first event not yet played and release_ holds the keys to let go.
 */
#include "platform/input/InputScript.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/services/StrictJson.hpp"

namespace cs {

namespace {

using Json = nlohmann::ordered_json;

std::string Shown(const Json& v) {
    return JsonWords::Shown(v);
}

// Dumping through JSON adds the quotes and escapes, so a name holding a quote or line break stays
// readable in the message.
std::string Quoted(const std::string& s) {
    return Json(s).dump();
}

// Collects the first fault as "input script: <path>: expected <what>, found <what>".
struct ScriptReader {
    // Refers to the caller's string, so a failure is written straight into Parse's output
    // parameter.
    std::string& error;

    // Returns false every time, so a check can report and fail in one expression. An unknown key
    // name in the first event reads: input script: /events/0/key: expected a key name, found
    // "Foo". An empty path, meaning the document itself, is left out along with its colon.
    bool Fail(const std::string& path, const std::string& expected, const std::string& found) {
        error = "input script: " + (path.empty() ? "" : path + ": ") + "expected " + expected +
                ", found " + found;
        return false;
    }
    bool Keys(const Json& object, const std::string& path, const std::string& what,
              const std::vector<std::string_view>& known) {
        const JsonTextError e = JsonWords::UnknownKey(object, path, what, known);
        // An error object that tests false means no unknown key was found.
        return !e || Fail(e.path, e.expected, e.found);
    }
    // A number from `low` to `high`, into `out`.
    bool Number(const Json& object, const std::string& path, const char* key, double low,
                double high, const std::string& expected, double& out) {
        const auto it = object.find(key);
        // A missing number is reported at the object's path, a wrong one at the path of the number
        // itself.
        if (it == object.end())
            return Fail(path, std::string("an object with a number \"") + key + "\"", "none");
        // The type test must come first, since get<double> throws on a value that is not a number.
        // Both bounds are allowed values.
        if (!it->is_number() || it->get<double>() < low || it->get<double>() > high)
            return Fail(path + "/" + key, expected, Shown(*it));
        out = it->get<double>();
        return true;
    }
};

}  // namespace

std::optional<InputScript> InputScript::Parse(const std::string& text, std::string& error) {
    ScriptReader r{error};
    JsonTextError parseError;
    const Json doc = StrictJson::Parse(text, parseError);
    if (parseError) {
        error = "input script: " + parseError.Message();
        return std::nullopt;
    }
    if (!doc.is_object()) {
        r.Fail("", "an object with \"events\"", Shown(doc));
        return std::nullopt;
    }
    if (!r.Keys(doc, "", "an input script", {"screen", "events"})) return std::nullopt;
    InputScript script;
    // Read before the events because their positions are checked against it. Without it the
    // default of 540 by 960 stays.
    if (const auto s = doc.find("screen"); s != doc.end()) {
        // Once ok is false the loop ends, so no element is read from a value that is not an array
        // of two. The minimum of 1 also keeps Pump from dividing by zero when it scales.
        bool ok = s->is_array() && s->size() == 2;
        for (std::size_t i = 0; ok && i < 2; ++i)
            ok = (*s)[i].is_number() && (*s)[i].get<double>() >= 1.0 &&
                 (*s)[i].get<double>() <= 100000.0;
        if (!ok) {
            r.Fail("/screen", "[width, height], each from 1 to 100000 pixels", Shown(*s));
            return std::nullopt;
        }
        script.screen_ = {(*s)[0].get<float>(), (*s)[1].get<float>()};
    }
    const auto events = doc.find("events");
    if (events == doc.end() || !events->is_array()) {
        r.Fail("/events", "an array of events",
               events == doc.end() ? std::string("none") : Shown(*events));
        return std::nullopt;
    }
    const std::string onScreen = "a position on the screen (x from 0 to " +
                                 Shown(Json(script.screen_.x)) + ", y from 0 to " +
                                 Shown(Json(script.screen_.y)) + ")";
    for (std::size_t i = 0; i < events->size(); ++i) {
        const Json& e = (*events)[i];
        const std::string where = "/events/" + std::to_string(i);
        if (!e.is_object()) {
            r.Fail(where, "an event object", Shown(e));
            return std::nullopt;
        }
        if (!r.Keys(e, where, "an event", {"t", "pointer", "key", "app", "x", "y"}))
            return std::nullopt;
        // The type has no default value; each branch below either sets it or returns before the
        // event is stored.
        Event ev;
        if (!r.Number(e, where, "t", 0.0, 1e9, "a time from 0 to 1e9 seconds", ev.t))
            return std::nullopt;
        // An event must have exactly one of these keys. The second one found ends the parse, and
        // the message names both in the order of this array.
        const char* kinds[] = {"pointer", "key", "app"};
        const char* kind = nullptr;
        for (const char* k : kinds) {
            if (!e.contains(k)) continue;
            if (kind) {
                r.Fail(where, std::string("one of \"pointer\", \"key\" or \"app\""),
                       std::string("both \"") + kind + "\" and \"" + k + "\"");
                return std::nullopt;
            }
            kind = k;
        }
        if (!kind) {
            r.Fail(where, "an event with \"pointer\", \"key\" or \"app\"", "none");
            return std::nullopt;
        }
        // The lookup on a const object needs an existing key, which kind is, having passed the
        // contains test.
        const Json& value = e[kind];
        const std::string valuePath = where + "/" + kind;
        if (!value.is_string()) {
            r.Fail(valuePath, "a name", Shown(value));
            return std::nullopt;
        }
        const std::string name = value.get<std::string>();
        const bool pointer = std::string_view(kind) == "pointer";
        // A position on a key or app event is refused rather than ignored; when both are present,
        // x is the one reported.
        if (!pointer && (e.contains("x") || e.contains("y"))) {
            r.Fail(where + (e.contains("x") ? "/x" : "/y"),
                   "no position on a " + std::string(kind) + " event",
                   Shown(e.contains("x") ? e["x"] : e["y"]));
            return std::nullopt;
        }
        if (pointer) {
            if (name == "down")
                ev.type = Event::Type::PointerDown;
            else if (name == "move")
                ev.type = Event::Type::PointerMove;
            else if (name == "up")
                ev.type = Event::Type::PointerUp;
            else {
                r.Fail(valuePath, "down, move or up", Quoted(name));
                return std::nullopt;
            }
            // Only a lift may leave out its position, and only both halves together: an "up" with
            // x but no y still fails on the missing y.
            const bool optional =
                ev.type == Event::Type::PointerUp && !e.contains("x") && !e.contains("y");
            if (!optional) {
                double x = 0.0, y = 0.0;
                if (!r.Number(e, where, "x", 0.0, script.screen_.x, onScreen, x) ||
                    !r.Number(e, where, "y", 0.0, script.screen_.y, onScreen, y))
                    return std::nullopt;
                ev.position = {static_cast<float>(x), static_cast<float>(y)};
            }
        } else if (std::string_view(kind) == "key") {
            // Names match exactly, including case: "Return" is a key, "return" is not.
            const auto key = KeyFromName(name);
            if (!key) {
                r.Fail(valuePath, "a key name", Quoted(name));
                return std::nullopt;
            }
            ev.type = Event::Type::Key;
            ev.key = *key;
        } else {
            if (name == "pause")
                ev.type = Event::Type::Pause;
            else if (name == "resume")
                ev.type = Event::Type::Resume;
            else if (name == "quit")
                ev.type = Event::Type::Quit;
            else {
                r.Fail(valuePath, "pause, resume or quit", Quoted(name));
                return std::nullopt;
            }
        }
        script.events_.push_back(ev);
    }
    // Events may be written in any order. Stability matters for equal times: a down and an up both
    // at t = 1 keep their written order, whereas an up fed first would be dropped and leave the
    // pointer held.
    std::stable_sort(script.events_.begin(), script.events_.end(),
                     [](const Event& a, const Event& b) { return a.t < b.t; });
    return script;
}

std::optional<InputScript> InputScript::Load(const std::filesystem::path& file,
                                             std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = "input script: cannot read " + file.string();
        return std::nullopt;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    auto script = Parse(ss.str(), error);
    // Parse does not know the file, so its name is put in front here; the read failure above
    // already carries it.
    if (!script) error = file.string() + ": " + error;
    return script;
}

void InputScript::Pump(Input& input, World& world) {
    // On a window of another shape the recorded screen is scaled onto it about the middle, the
    // same in both directions: a drag keeps its direction, which is what steers.
    glm::vec2 middle = screen_ * 0.5f, shownMiddle = middle;
    float scale = 1.0f;
    const glm::vec2 shown = input.ScreenSize();
    // A 540 by 960 script on a 1080 by 1080 window gets scale min(2, 1.125) = 1.125, so the corner
    // (0, 0) lands at (236.25, 0) and the middle at (540, 540).
    if (input.HasDisplay() && shown.x > 0.0f && shown.y > 0.0f) {
        scale = std::min(shown.x / screen_.x, shown.y / screen_.y);
        shownMiddle = shown * 0.5f;
    } else {
        // With no window the input takes on the script's own screen, and place leaves positions
        // unchanged.
        input.SetScreenSize(screen_);
    }
    const auto place = [&](glm::vec2 p) { return shownMiddle + (p - middle) * scale; };
    // Must come before new events are fed: Input records a press only for a key that is not held,
    // so a key pressed again in this frame would otherwise lose its second press.
    for (Key k : release_) input.FeedKeyUp(k);
    release_.clear();
    // Replayed on the player's clock: a script that pauses the game can also resume it.
    const double now = world.GetTime().time + world.GetTime().heldTime + 1e-9;
    // Plays everything that has come due, so a slow frame feeds several events in order within one
    // call. The tiny margin on now lets an event fire on time despite rounding. A pause or quit
    // does not end the loop; other events already due still play.
    while (next_ < events_.size() && events_[next_].t <= now) {
        const Event& e = events_[next_++];
        switch (e.type) {
            case Event::Type::PointerDown:
                input.FeedPointerDown(place(e.position));
                break;
            case Event::Type::PointerMove:
                input.FeedPointerMove(place(e.position));
                break;
            case Event::Type::PointerUp:
                input.FeedPointerUp();
                break;
            case Event::Type::Key:
                input.FeedKeyDown(e.key);
                // Remembered for the next Pump, which makes the key held for one frame.
                release_.push_back(e.key);
                break;
            case Event::Type::Pause:
                world.SetPaused(true);
                break;
            case Event::Type::Resume:
                world.SetPaused(false);
                break;
            case Event::Type::Quit:
                world.RequestQuit();
                break;
        }
    }
}

}  // namespace cs
