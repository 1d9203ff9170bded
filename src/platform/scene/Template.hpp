#pragma once
#include <string>
#include <string_view>

#include "platform/scene/ContentName.hpp"

namespace cs {

class GameObject;

/// A template object tree (never live itself) that Instantiate copies.
struct Template {
    GameObject* root = nullptr;
    std::string ref;  // as authored, for example "template:patient"
    explicit operator bool() const { return root != nullptr; }
};

/// A picture named in content: a file under content/ or an emoji glyph ("emoji:1F630").
/// Copies share the name's text.
struct Sprite {
    Sprite() = default;
    explicit Sprite(std::string_view name) : ref(name) {}
    ContentName ref;
    bool operator==(const Sprite&) const = default;
};

}  // namespace cs
