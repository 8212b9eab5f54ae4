/*
 * Checks what happens when a model publishes one name twice. Both fields are kept in publish
 * order, while lookup by name or by path returns the first. Store and Restore cover both fields,
 * and a field published without an address makes Publish throw. TwiceModel does the publishing,
 * with a flag for the null-address case.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "KernelFixture.h"
#include "Smp/IPublication.h"
#include "tarnkit/Model.h"

namespace kerntest {
namespace {

// Publishes "level" twice, once as an input and once as state, each with its own storage, and
// "gain" between them; or, when told so, a field without storage.
class TwiceModel : public tarnkit::Model {
  public:
    explicit TwiceModel(const char* name, bool withNullAddress = false)
        : Model(name, "", nullptr), withNullAddress_(withNullAddress) {}
    void publish(Smp::IPublication* receiver) override {
        receiver->PublishField("level", "input", &input, Smp::ViewKind::VK_All, false, true, false);
        receiver->PublishField("gain", "", &gain, Smp::ViewKind::VK_All, true, false, false);
        receiver->PublishField("level", "state", withNullAddress_ ? nullptr : &state,
                               Smp::ViewKind::VK_All, true, false, false);
    }
    Smp::Int32 input = 0;
    Smp::Float64 gain = 0;
    Smp::Int32 state = 0;

  private:
    bool withNullAddress_;
};

using PublicationTest = KernelFixture;

TEST_F(PublicationTest, ANamePublishedTwiceGivesTwoFieldsAndTheFirstByName) {
    auto* model = new TwiceModel("twice");
    simulator_->AddModel(model);
    simulator_->Publish();

    const Smp::FieldCollection* fields = model->GetFields();
    ASSERT_EQ(fields->size(), 3u);
    const char* const names[] = {"level", "gain", "level"};
    const char* const descriptions[] = {"input", "", "state"};
    for (std::size_t i = 0; i < fields->size(); ++i) {
        EXPECT_STREQ(fields->at(i)->GetName(), names[i]);
        EXPECT_STREQ(fields->at(i)->GetDescription(), descriptions[i]);
    }
    // Lookup by name and by resolver path both give the first "level", the input one, so setting
    // "level" to 7 writes input and leaves state at 0.
    EXPECT_EQ(model->GetField("level"), fields->at(std::size_t{0}));
    EXPECT_EQ(field("/Models/twice/level"), fields->at(std::size_t{0}));
    model->SetSimpleValue("level", Smp::AnySimple(Smp::PrimitiveTypeKind::PTK_Int32, 7));
    EXPECT_EQ(model->input, 7);
    EXPECT_EQ(model->state, 0);
}

TEST_F(PublicationTest, StoreAndRestoreCoverEveryFieldOfAName) {
    auto* model = new TwiceModel("twice");
    simulator_->AddModel(model);
    simulator_->Connect();
    model->input = 1;
    model->gain = 1.5;
    model->state = 2;
    // The values are changed after Store so that Restore has something to undo; the file goes in
    // gtest's temporary directory and is removed at the end.
    const std::string file = ::testing::TempDir() + "publication_twice.bin";
    simulator_->Store(file.c_str());
    model->input = 10;
    model->gain = 10.5;
    model->state = 20;
    simulator_->Restore(file.c_str());
    EXPECT_EQ(model->input, 1);
    EXPECT_EQ(model->gain, 1.5);
    EXPECT_EQ(model->state, 2);
    std::remove(file.c_str());
}

TEST_F(PublicationTest, ANullAddressStillThrows) {
    simulator_->AddModel(new TwiceModel("broken", true));
    // The null address of the second "level" is expected to make Publish throw invalid_argument.
    EXPECT_THROW(simulator_->Publish(), std::invalid_argument);
}

}  // namespace
}  // namespace kerntest
