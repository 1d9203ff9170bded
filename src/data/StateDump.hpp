#pragma once
#include <nlohmann/json.hpp>

namespace cs {

class GameObject;
class PrefsStore;
class World;

/// The world's state as JSON, for headless runs and tests, read through the field tables.
class StateDump {
public:
    /// {"objects": [...]}: every live object (templates left out) in tree order, with path, tag,
    /// active-in-hierarchy, world position and rotation (Euler degrees) and each component's
    /// type, enabled flag and every field. The caller adds "time", "frame", "money", "prefs".
    static nlohmann::json Objects(const World& world);
    /// One object, as in Objects (children not included).
    static nlohmann::json Object(const GameObject& object);
    /// Every stored key with its value (ints as integers, floats as numbers).
    static nlohmann::json Prefs(const PrefsStore& prefs);
};

}  // namespace cs
