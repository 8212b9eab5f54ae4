/*
 * Parses a raw query string into ordered, percent-decoded key/value pairs and looks them up by
 * key. set_query replaces any earlier pairs, and lookups scan the list in order, so the first pair
 * with a given key wins.
 */
#include "HttpReq.h"

#include "corvanite/HexDigits.h"

namespace corvanite {
namespace rest {

namespace {

// Decodes "%XX" escapes and "+" (a blank in a query); a "%" not followed by two hexadecimal
// digits stays as it is.
std::string decode(const std::string& text) {
    // Example: "a%3Db+c%2" decodes to "a=b c%2"; the final "%" has only one character after it, so
    // it is kept as it is.
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hexDigitValue(text[i + 1]) >= 0 &&
                   hexDigitValue(text[i + 2]) >= 0) {
            // The decoded byte may be any value, so "%00" puts a zero byte into the string.
            out += static_cast<char>(hexDigitValue(text[i + 1]) * 16 + hexDigitValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

bool HttpReq::has_query(const std::string& key) const {
    return findQuery(key) != nullptr;
}

std::string HttpReq::query(const std::string& key) const {
    const auto* entry = findQuery(key);
    return entry ? entry->second : std::string();
}

void HttpReq::set_query(const std::string& query) {
    query_.clear();
    std::size_t begin = 0;
    // The "<=" runs the loop once for an empty query and once after a trailing "&"; empty items
    // are skipped, so "a=1&&b" gives ("a","1") and ("b","").
    while (begin <= query.size()) {
        std::size_t end = query.find('&', begin);
        if (end == std::string::npos) end = query.size();
        const std::string item = query.substr(begin, end - begin);
        if (!item.empty()) {
            // Splits at the first "=", so "a=b=c" gives the key "a" and the value "b=c".
            const std::size_t equals = item.find('=');
            if (equals == std::string::npos) {
                query_.emplace_back(decode(item), std::string());
            } else {
                query_.emplace_back(decode(item.substr(0, equals)),
                                    decode(item.substr(equals + 1)));
            }
        }
        begin = end + 1;
    }
}

const std::pair<std::string, std::string>* HttpReq::findQuery(const std::string& key) const {
    for (const auto& entry : query_) {
        if (entry.first == key) return &entry;
    }
    return nullptr;
}

}  // namespace rest
}  // namespace corvanite
