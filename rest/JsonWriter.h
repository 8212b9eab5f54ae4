#pragma once
#include <rapidjson/writer.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace corvanite {
namespace rest {

// Writes one JSON value compactly onto the end of a text, as it goes: no document is built.
// Numbers are doubles; an integral one is written without fraction or exponent (1000000000,
// not 1e9 or 1000000000.0), so that integers of the SMP side read back as integers. Keys and
// texts are written as valid UTF-8: each byte that belongs to no well-formed UTF-8 sequence
// becomes U+FFFD. Members are written in the order given; nothing stops a key from repeating.
// The text holds the value once it is whole; until then its end holds room for what follows.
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
    // The output stream of the rapidjson writer: the end of the text, grown ahead of the
    // writer, which reserves room before each value and then puts its bytes unchecked, and cut
    // to what was written when the value is whole (the writer flushes then).
    class Output {
      public:
        using Ch = char;
        explicit Output(std::string& text);
        void Put(char c) {
            reserve(1);
            putUnsafe(c);
        }
        void Flush();
        friend void PutReserve(Output& output, std::size_t count) { output.reserve(count); }
        friend void PutUnsafe(Output& output, char c) { output.putUnsafe(c); }

      private:
        void reserve(std::size_t count) {
            if (static_cast<std::size_t>(limit_ - cursor_) < count) {
                grow(count);
            }
        }
        void grow(std::size_t count);
        void putUnsafe(char c) { *cursor_++ = c; }

        std::string& text_;
        char* cursor_;  // the end of what was written
        char* limit_;   // the end of the room
    };

    void string(std::string_view text, bool isKey);

    Output output_;
    rapidjson::Writer<Output> writer_;
};

}  // namespace rest
}  // namespace corvanite
