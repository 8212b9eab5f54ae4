#pragma once
// Readings of the REST service's reply bodies for the reliability tests.
#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "RestClient.h"

namespace reliability {

// The "value" text of a field document; "" when the reply holds none.
inline std::string fieldValue(const resttest::Reply& reply) {
    rapidjson::Document document;
    document.Parse(reply.body.c_str());
    if (document.HasParseError() || !document.IsObject() || !document.HasMember("value") ||
        !document["value"].IsString()) {
        return "";
    }
    return document["value"].GetString();
}

// The number of records of a schedule queue document; -1 when the body is no such document.
inline long queueLength(const resttest::Reply& reply) {
    rapidjson::Document document;
    document.Parse(reply.body.c_str());
    if (document.HasParseError() || !document.IsObject() || !document.HasMember("timestamp")) {
        return -1;
    }
    return document.HasMember("queue") ? static_cast<long>(document["queue"].Size()) : 0;
}

// The little-endian hexadecimal image of the low `bytes` bytes of a value, as the field's
// restore reads it.
inline std::string littleEndianImage(std::uint64_t value, std::size_t bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string image;
    for (std::size_t i = 0; i < bytes; ++i) {
        const unsigned byte = (value >> (8 * i)) & 0xffu;
        image += digits[byte >> 4];
        image += digits[byte & 0x0fu];
    }
    return image;
}

}  // namespace reliability
