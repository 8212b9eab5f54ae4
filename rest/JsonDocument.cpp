#include "JsonDocument.h"

#include <rapidjson/reader.h>

namespace corvanite {
namespace rest {

namespace {

// Passes the parser's events on to the document, and ends the parse at the first value that
// goes beyond the shape of a request.
class RequestShape {
  public:
    explicit RequestShape(rapidjson::Document& document) : document_(document) {}

    bool Null() { return element() && document_.Null(); }
    bool Bool(bool value) { return element() && document_.Bool(value); }
    bool Int(int value) { return element() && document_.Int(value); }
    bool Uint(unsigned value) { return element() && document_.Uint(value); }
    bool Int64(int64_t value) { return element() && document_.Int64(value); }
    bool Uint64(uint64_t value) { return element() && document_.Uint64(value); }
    bool Double(double value) { return element() && document_.Double(value); }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool copy) {
        return element() && document_.RawNumber(text, length, copy);
    }
    bool String(const char* text, rapidjson::SizeType length, bool copy) {
        return element() && document_.String(text, length, copy);
    }
    bool StartObject() { return open(false) && document_.StartObject(); }
    bool Key(const char* text, rapidjson::SizeType length, bool copy) {
        return ++count_ <= JsonDocument::maxMembers && document_.Key(text, length, copy);
    }
    bool EndObject(rapidjson::SizeType members) { return document_.EndObject(members); }
    bool StartArray() { return open(true) && document_.StartArray(); }
    bool EndArray(rapidjson::SizeType elements) { return document_.EndArray(elements); }

  private:
    // A value: in the top array, one element more; a member's value was counted by its key.
    bool element() { return !inArray_ || ++count_ <= JsonDocument::maxMembers; }
    // An object or an array: only at the top.
    bool open(bool array) {
        if (opened_) return false;
        opened_ = true;
        inArray_ = array;
        return true;
    }

    rapidjson::Document& document_;
    bool opened_ = false;
    bool inArray_ = false;
    unsigned count_ = 0;  // members or elements of the top object or array
};

}  // namespace

bool JsonDocument::parse(std::string& body, rapidjson::Document& document) {
    constexpr unsigned flags = rapidjson::kParseInsituFlag | rapidjson::kParseIterativeFlag;
    bool parsed = false;
    const auto generate = [&body, &parsed](rapidjson::Document& target) {
        rapidjson::InsituStringStream text(&body[0]);
        RequestShape shape(target);
        rapidjson::Reader reader;
        parsed = !reader.Parse<flags>(text, shape).IsError();
        return parsed;
    };
    document.Populate(generate);
    return parsed;
}

}  // namespace rest
}  // namespace corvanite
