#pragma once
#include <string>

namespace cs {

class Component;
struct FieldInfo;

/// A component's field as short text for the debug overlay, read through its field table:
/// numbers, vectors, references as the referenced object's path, lists in brackets.
std::string FieldText(const Component& owner, const FieldInfo& field);

}  // namespace cs
