#include "platform/input/InputScript.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace cs {

std::optional<InputScript> InputScript::Parse(const std::string& text, std::string& error) {
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        error = "input script: not a JSON object";
        return std::nullopt;
    }
    InputScript script;
    if (doc.contains("screen")) {
        const auto& s = doc["screen"];
        if (!s.is_array() || s.size() != 2 || !s[0].is_number() || !s[1].is_number()) {
            error = "input script: /screen: expected [width, height]";
            return std::nullopt;
        }
        script.screen_ = {s[0].get<float>(), s[1].get<float>()};
    }
    if (!doc.contains("events") || !doc["events"].is_array()) {
        error = "input script: /events: expected an array";
        return std::nullopt;
    }
    const auto& list = doc["events"];
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& e = list[i];
        const std::string where = "input script: /events/" + std::to_string(i);
        if (!e.is_object() || !e.contains("t") || !e["t"].is_number()) {
            error = where + ": expected an object with a number \"t\"";
            return std::nullopt;
        }
        Event ev;
        ev.t = e["t"].get<double>();
        auto point = [&](Event::Type type) -> bool {
            ev.type = type;
            if (type == Event::Type::PointerUp && !e.contains("x")) return true;
            if (!e.contains("x") || !e.contains("y") || !e["x"].is_number() ||
                !e["y"].is_number()) {
                error = where + ": expected numbers \"x\" and \"y\"";
                return false;
            }
            ev.position = {e["x"].get<float>(), e["y"].get<float>()};
            return true;
        };
        if (e.contains("pointer") && e["pointer"].is_string()) {
            const std::string p = e["pointer"].get<std::string>();
            bool ok = false;
            if (p == "down")
                ok = point(Event::Type::PointerDown);
            else if (p == "move")
                ok = point(Event::Type::PointerMove);
            else if (p == "up")
                ok = point(Event::Type::PointerUp);
            else
                error = where + "/pointer: expected down, move or up, found \"" + p + "\"";
            if (!ok) return std::nullopt;
        } else if (e.contains("key") && e["key"].is_string()) {
            const std::string k = e["key"].get<std::string>();
            const auto key = KeyFromName(k);
            if (!key) {
                error = where + "/key: unknown key \"" + k + "\"";
                return std::nullopt;
            }
            ev.type = Event::Type::Key;
            ev.key = *key;
        } else if (e.contains("app") && e["app"].is_string()) {
            const std::string a = e["app"].get<std::string>();
            if (a == "pause")
                ev.type = Event::Type::Pause;
            else if (a == "resume")
                ev.type = Event::Type::Resume;
            else if (a == "quit")
                ev.type = Event::Type::Quit;
            else {
                error = where + "/app: expected pause, resume or quit, found \"" + a + "\"";
                return std::nullopt;
            }
        } else {
            error = where + ": expected \"pointer\", \"key\" or \"app\"";
            return std::nullopt;
        }
        script.events_.push_back(ev);
    }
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
    if (!script) error = file.string() + ": " + error;
    return script;
}

void InputScript::Pump(Input& input, World& world) {
    input.SetScreenSize(screen_);
    for (Key k : release_) input.FeedKeyUp(k);
    release_.clear();
    const double now = world.GetTime().time + 1e-9;
    while (next_ < events_.size() && events_[next_].t <= now) {
        const Event& e = events_[next_++];
        switch (e.type) {
            case Event::Type::PointerDown:
                input.FeedPointerDown(e.position);
                break;
            case Event::Type::PointerMove:
                input.FeedPointerMove(e.position);
                break;
            case Event::Type::PointerUp:
                input.FeedPointerUp();
                break;
            case Event::Type::Key:
                input.FeedKeyDown(e.key);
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
