#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

namespace cs {

/// Writes RGBA8 pixels (rows bottom-up, as GL reads them) to a PNG, opaque. False with the
/// reason in `error` when the file cannot be written.
bool SavePng(const std::string& path, glm::ivec2 size, const std::vector<std::uint8_t>& rgba,
             std::string* error = nullptr);

}  // namespace cs
