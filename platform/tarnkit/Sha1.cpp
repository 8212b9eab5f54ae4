/*
 * Computes SHA-1 in one pass over a padded copy of the text: padded extends it to whole 64-byte
 * blocks, compress folds each block into the five-word state in order, and sha1 writes the final
 * state out big-endian as 20 bytes.
 */
#include "Sha1.h"

#include <vector>

namespace tarnkit {

namespace {

std::uint32_t rotl(std::uint32_t x, int n) {
    // Called only with n of 1, 5 or 30, so neither shift reaches 32.
    return (x << n) | (x >> (32 - n));
}

// The message padded to whole 64-byte blocks: a 1 bit, zeros, the bit length big-endian.
std::vector<std::uint8_t> padded(const std::string& text) {
    std::vector<std::uint8_t> message(text.begin(), text.end());
    const std::uint64_t bits = static_cast<std::uint64_t>(text.size()) * 8;
    message.push_back(0x80);
    // For "abc" (3 bytes) the 0x80 makes 4, zeros reach 56 and the length makes one 64-byte block;
    // a 56-byte text already stands at 57 after the 0x80, so it grows to 120 and then 128, two
    // blocks.
    while (message.size() % 64 != 56) {
        message.push_back(0);
    }
    for (int shift = 56; shift >= 0; shift -= 8) {
        message.push_back(static_cast<std::uint8_t>(bits >> shift));
    }
    return message;
}

void compress(std::array<std::uint32_t, 5>& h, const std::uint8_t* block) {
    std::uint32_t w[80];
    for (int i = 0; i < 16; ++i) {
        // Each of the first 16 words is four block bytes read big-endian.
        w[i] = std::uint32_t(block[4 * i]) << 24 | std::uint32_t(block[4 * i + 1]) << 16 |
               std::uint32_t(block[4 * i + 2]) << 8 | std::uint32_t(block[4 * i + 3]);
    }
    for (int i = 16; i < 80; ++i) {
        w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    }
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int i = 0; i < 80; ++i) {
        std::uint32_t f, k;
        // Four groups of 20 rounds, each with its own function and the standard's constant.
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5a827999;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ed9eba1;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8f1bbcdc;
        } else {
            f = b ^ c ^ d;
            k = 0xca62c1d6;
        }
        const std::uint32_t t = rotl(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = rotl(b, 30);
        b = a;
        a = t;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
}

}  // namespace

std::array<std::uint8_t, 20> sha1(const std::string& text) {
    std::array<std::uint32_t, 5> h = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};
    const std::vector<std::uint8_t> message = padded(text);
    for (std::size_t offset = 0; offset < message.size(); offset += 64) {
        compress(h, message.data() + offset);
    }
    std::array<std::uint8_t, 20> digest{};
    for (std::size_t i = 0; i < digest.size(); ++i) {
        // Byte i comes from word i / 4, high byte first: byte 5 is the top byte of h[1].
        digest[i] = static_cast<std::uint8_t>(h[i / 4] >> (24 - 8 * (i % 4)));
    }
    return digest;
}

}  // namespace tarnkit
