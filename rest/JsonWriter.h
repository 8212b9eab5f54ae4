#pragma once
#include <rapidjson/writer.h>

#include <string>
#include <string_view>

namespace corvanite {
namespace rest {

// Writes one JSON value compactly onto the end of a text, as it goes: no document is built.
// Numbers are doubles; an integral one is written without fraction or exponent (1000000000,
// not 1e9 or 1000000000.0), so that integers of the SMP side read back as integers. Keys and
// texts are written as valid UTF-8: each byte that belongs to no well-formed UTF-8 sequence
// becomes U+FFFD. Members are written in the order given; nothing stops a key from repeating.
class JsonWriter {
  public:
    explicit JsonWriter(std::string& text);
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

    void startObject();
    void endObject();
    void startArray();
    void endArray();
    // A null key or text is written as "".
    void key(const char* key);
    void text(const char* text);
    void text(std::string_view text);
    void number(double number);
    void flag(bool flag);
    void null();

  private:
    // The output stream of the rapidjson writer: the text written to.
    class Output {
      public:
        using Ch = char;
        explicit Output(std::string& text) : text_(text) {}
        void Put(char c) { text_.push_back(c); }
        void Flush() {}

      private:
        std::string& text_;
    };

    void string(std::string_view text, bool isKey);

    Output output_;
    rapidjson::Writer<Output> writer_;
};

}  // namespace rest
}  // namespace corvanite
