/*
 * Copies a bottom-up pixel buffer into top-down row order, as PNG stores it, and has
 * stb_image_write encode the copy, leaving the caller's pixels untouched.
 */
#include "render/Screenshot.hpp"

#include <stb_image_write.h>

namespace cs {

bool SavePng(const std::string& path, glm::ivec2 size, const std::vector<std::uint8_t>& rgba,
             std::string* error) {
    const std::size_t stride = static_cast<std::size_t>(size.x) * 4;
    // The sign tests short-circuit before the height is multiplied; a buffer longer than needed
    // passes and its tail is ignored.
    if (size.x <= 0 || size.y <= 0 || rgba.size() < stride * size.y) {
        if (error) *error = "no picture to save";
        return false;
    }
    std::vector<std::uint8_t> flipped(stride * size.y);
    for (int y = 0; y < size.y; ++y) {
        // With 3 rows, output row 0 reads source row 2.
        const std::uint8_t* src = rgba.data() + stride * (size.y - 1 - y);
        std::uint8_t* dst = flipped.data() + stride * y;
        for (std::size_t i = 0; i < stride; i += 4) {
            dst[i] = src[i], dst[i + 1] = src[i + 1], dst[i + 2] = src[i + 2], dst[i + 3] = 255;
        }
    }
    if (!stbi_write_png(path.c_str(), size.x, size.y, 4, flipped.data(),
                        static_cast<int>(stride))) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace cs
