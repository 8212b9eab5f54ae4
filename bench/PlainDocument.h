#pragma once
#include <string>
#include <utility>
#include <vector>

namespace corvanite {
namespace bench {

// The recursive simulator document held as plain C++ data (strings, numbers, vectors) and
// written with RapidJSON's writer alone: the limit that the service's own writing of the same
// document is measured against.
class PlainDocument {
  public:
    // Takes the shape and the texts of a recursive simulator document; throws
    // std::runtime_error when the text is not one.
    explicit PlainDocument(const std::string& json);

    // The JSON text of the data, written as the service writes it (compact, integral numbers
    // without fraction).
    std::string write() const;

  private:
    struct Kind {
        double id = 0;
        std::string name;
    };
    struct Field {
        std::string name;
        std::string description;
        double viewKind = 0;
        bool isState = false;
        bool isInput = false;
        bool isOutput = false;
        std::string typeUuid;
        Kind primitive;
        std::vector<std::string> values;
        bool isArray = false;
    };
    struct Component;
    using Container = std::pair<std::string, std::vector<Component>>;
    struct Component {
        std::string name;
        std::string description;
        std::string uuid;
        Kind state;
        std::vector<Field> fields;
        std::vector<std::pair<std::string, std::string>> entryPoints;
        std::vector<Container> containers;
    };

    std::string name_;
    std::string description_;
    Kind state_;
    std::vector<Container> containers_;
    double times_[4] = {};
};

}  // namespace bench
}  // namespace corvanite
