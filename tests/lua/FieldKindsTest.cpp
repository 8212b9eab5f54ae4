// Kind None and kinds above String8 in both conversions from Lua and in fieldGetValue.
#include <gtest/gtest.h>

#include <functional>
#include <sol/sol.hpp>
#include <stdexcept>
#include <string>

#include "Smp/ISimpleField.h"
#include "binding/FieldBinding.h"
#include "binding/LuaApi.h"
#include "binding/LuaValues.h"
#include "tarnkit/Object.h"

namespace {

using Kind = Smp::PrimitiveTypeKind;

// A simple field that reports any kind; its value is never read by these tests.
class KindField : public tarnkit::Object, public virtual Smp::ISimpleField {
  public:
    // The name "odd" is the text that appears at the end of the refusal message checked in
    // ReadingAFieldOfTheKindIsRefused.
    explicit KindField(Kind kind) : tarnkit::Object("odd", "", nullptr, false), kind_(kind) {}
    Smp::ViewKind GetView() const override { return Smp::ViewKind::VK_All; }
    Smp::Bool IsState() const override { return true; }
    Smp::Bool IsInput() const override { return false; }
    Smp::Bool IsOutput() const override { return false; }
    const Smp::Publication::IType* GetType() const override { return nullptr; }
    void Restore(Smp::IStorageReader*) override {}
    void Store(Smp::IStorageWriter*) override {}
    Kind GetPrimitiveTypeKind() const override { return kind_; }
    Smp::AnySimple GetValue() const override { return Smp::AnySimple(kind_); }
    void SetValue(const Smp::AnySimple&) override {}

  private:
    Kind kind_;
};

// Runs the action and returns what() of any std::exception it throws, or "" if it returns
// normally. Exceptions not derived from std::exception are not caught here.
std::string errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

class FieldKindsTest : public ::testing::TestWithParam<int> {
  protected:
    // The parameter is cast straight to the enum, so 0 is PTK_None, while 16 and 200 lie above
    // every kind the binding converts.
    Kind kind() const { return static_cast<Kind>(GetParam()); }
    std::string kindText() const {
        // Only 0 appears by name in the expected messages. Other kinds appear as their number, so
        // 200 gives "200".
        return GetParam() == 0 ? "PTK_None" : std::to_string(GetParam());
    }
    sol::state lua_;
};

TEST_P(FieldKindsTest, TheBindingRefusesTheKind) {
    // The same Lua number 5 is used for every kind, so only the kind decides the outcome.
    const sol::object value = sol::make_object(lua_, 5);
    // The anyFromLua found without qualification must throw, and its message must embed
    // kindText().
    EXPECT_EQ(errorOf([&] { anyFromLua(kind(), value); }),
              "Can't set value, primitive of type" + kindText() + " not supported");
}

TEST_P(FieldKindsTest, TheBuilderGivesTheEmptyValueOfTheKind) {
    const sol::object value = sol::make_object(lua_, 5);
    // corvanite::lua::anyFromLua does not throw for these kinds. It returns an AnySimple tagged
    // with the kind and a zero int64 slot, even though the Lua value is 5.
    const Smp::AnySimple any = corvanite::lua::anyFromLua(kind(), value);
    EXPECT_EQ(any.GetType(), kind());
    EXPECT_EQ(any.value.int64Value, 0);
}

TEST_P(FieldKindsTest, ReadingAFieldOfTheKindIsRefused) {
    KindField field(kind());
    // fieldGetValue checks the field's reported kind before reading anything, so KindField's
    // placeholder value never matters.
    EXPECT_EQ(errorOf([&] { fieldGetValue(&field, lua_.lua_state()); }),
              "Can't get value, primitive type ofodd not supported");
}

// PTK_None plus two values past the known kinds, one close and one far.
INSTANTIATE_TEST_SUITE_P(Kinds, FieldKindsTest, ::testing::Values(0, 16, 200));

}  // namespace
