/*
 * Reads the raw bytes of a SQLite write-ahead log and works out how far it can be read. After the
 * header check, a running checksum is followed from frame to frame until one fails. From there on
 * the loop only looks for frames carrying the header's salts, because their presence tells a break
 * in the middle from an ordinary end.
 */
#include "platform/prefs/LogCheck.hpp"

#include <cstdint>

namespace cs {

namespace {

constexpr std::size_t kHeader = 32, kFrameHeader = 24;

std::uint32_t Big32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

std::uint32_t Little32(const unsigned char* p) {
    return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) |
           std::uint32_t{p[0]};
}

/// SQLite's log checksum: pairs of 32-bit words, in the byte order the log's magic names.
void Sum(bool big, const unsigned char* p, std::size_t n, std::uint32_t& s1, std::uint32_t& s2) {
    // Each word feeds both sums, so the order of the two additions matters. The sums come in and
    // go out by reference, letting one call continue where the last stopped.
    for (std::size_t i = 0; i + 8 <= n; i += 8) {
        s1 += (big ? Big32(p + i) : Little32(p + i)) + s2;
        s2 += (big ? Big32(p + i + 4) : Little32(p + i + 4)) + s1;
    }
}

}  // namespace

LogCheck LogCheck::Of(std::string_view bytes) {
    LogCheck out;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() < kHeader) return out;
    const std::uint32_t magic = Big32(data);
    if (magic != 0x377f0682 && magic != 0x377f0683) return out;
    // The magic's low bit picks the byte order of the summed words only; the fields themselves are
    // big-endian in both cases.
    const bool big = (magic & 1) != 0;
    const std::uint32_t pageSize = Big32(data + 8);
    // The last test accepts powers of two only: 4096 & 4095 is 0, while 5000 & 4999 is not.
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0) return out;
    const std::uint32_t salt1 = Big32(data + 16), salt2 = Big32(data + 20);
    std::uint32_t s1 = 0, s2 = 0;
    // The header's sums seed the first frame's, and each frame continues from the one before.
    Sum(big, data, 24, s1, s2);
    const bool headerOk = s1 == Big32(data + 24) && s2 == Big32(data + 28);

    const std::size_t frameSize = kFrameHeader + pageSize;
    // The division drops a partial last frame: with 4096-byte pages a frame takes 4120 bytes, so a
    // 10000-byte file counts 2.
    const std::size_t count = (bytes.size() - kHeader) / frameSize;
    bool broken = !headerOk;
    std::size_t brokenAt = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* f = data + kHeader + i * frameSize;
        const bool ours = Big32(f + 8) == salt1 && Big32(f + 12) == salt2;
        if (broken) {
            // An older generation past the end is normal; this one's frames are not.
            if (ours) {
                ++out.frames;
                out.damaged = true;
            }
            continue;
        }
        if (ours) {
            ++out.frames;
            // Only the first 8 header bytes and the page are summed; the salts are compared
            // directly and the last 8 bytes hold the expected sums.
            Sum(big, f, 8, s1, s2);
            Sum(big, f + kFrameHeader, pageSize, s1, s2);
        }
        if (!ours || s1 != Big32(f + 16) || s2 != Big32(f + 20)) {
            broken = true;
            brokenAt = i;
            continue;
        }
        // Frames count as readable only up to a commit: with three valid frames and a commit on
        // the second, this stays at 2.
        if (Big32(f + 4) != 0) out.readable = i + 1;  // a commit ends here
    }
    if (!headerOk && out.frames > 0) {
        out.detail = "its header is broken, so none of its " + std::to_string(out.frames) +
                     " frames can be read";
    } else if (out.damaged) {
        out.detail = "frame " + std::to_string(brokenAt + 1) + " of " + std::to_string(out.frames) +
                     " is broken, so the changes from there on " + "cannot be read";
    }
    out.damaged = out.damaged || (!headerOk && out.frames > 0);
    return out;
}

}  // namespace cs
