#pragma once
#include <string>

namespace cs {

class GameObject;

/// A template object tree (never live itself) that Instantiate copies.
struct Template {
    GameObject* root = nullptr;
    std::string ref;  // as authored, for example "template:patient"
    explicit operator bool() const { return root != nullptr; }
};

/// A picture named in content: a file under content/ or an emoji glyph ("emoji:1F630").
struct Sprite {
    std::string ref;
    bool operator==(const Sprite&) const = default;
};

}  // namespace cs
