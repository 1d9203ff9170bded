#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/input/Input.hpp"

namespace cs {

/// A timed list of pointer, key and application events (the input script format), replayed by
/// game time. A key event is a press: down at its time, up on the next frame.
class InputScript final : public InputSource {
public:
    struct Event {
        double t = 0.0;
        enum class Type { PointerDown, PointerMove, PointerUp, Key, Pause, Resume, Quit } type;
        glm::vec2 position{0.0f};
        Key key = Key::Space;
    };

    /// Parses the JSON text; on failure returns nothing and sets `error`.
    static std::optional<InputScript> Parse(const std::string& json, std::string& error);
    static std::optional<InputScript> Load(const std::filesystem::path& file, std::string& error);

    glm::vec2 Screen() const { return screen_; }
    const std::vector<Event>& Events() const { return events_; }
    bool Finished() const { return next_ >= events_.size(); }

    void Pump(Input& input, World& world) override;

private:
    glm::vec2 screen_{540.0f, 960.0f};
    std::vector<Event> events_;
    std::size_t next_ = 0;
    std::vector<Key> release_;  // keys pressed last frame, released now
};

}  // namespace cs
