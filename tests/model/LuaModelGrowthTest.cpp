/*
 * Checks that a Lua model's entry-point collection can be read on one thread while the simulator's
 * Configure, on the main thread, runs the script's configure hook and adds 2000 entry points to
 * it. The reader keeps walking the collection and looking one up by name until the main thread
 * sets the atomic flag after Configure returns. The test then checks the final count and the last
 * entry point's name.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

#include "ModelFixture.h"
#include "Smp/IEntryPoint.h"
#include "model/LuaModel.h"

namespace corvanite {
namespace lua {
namespace test {
namespace {

constexpr const char* _growingScript = R"(
model = {
    configure = function(m)
        for i = 1, 2000 do m:AddEntryPoint("ep" .. i, "", function() end) end
    end,
}
)";

using LuaModelGrowthTest = ModelFixture;

// A request thread walks the entry points while the script adds them (seen by ThreadSanitizer).
TEST_F(LuaModelGrowthTest, EntryPointsGrowWhileAnotherThreadWalksThem) {
    LuaModel* model = addModel("growing", _growingScript);
    simulator_->Publish();
    std::atomic<bool> grown{false};
    std::size_t mostSeen = 0;
    std::thread reader([&] {
        while (!grown.load()) {
            std::size_t seen = 0;
            for (Smp::IEntryPoint* entryPoint : *model->GetEntryPoints()) {
                // Reading the first character of each name touches every entry point that is
                // already in the collection.
                seen += entryPoint != nullptr && entryPoint->GetName()[0] == 'e' ? 1 : 0;
            }
            // Only the reader writes mostSeen, and the main thread reads it only after join.
            mostSeen = std::max(mostSeen, seen);
            model->GetEntryPoint("ep2000");
        }
    });
    simulator_->Configure();
    grown.store(true);
    reader.join();
    EXPECT_EQ(model->GetEntryPoints()->size(), 2000u);
    EXPECT_LE(mostSeen, 2000u);
    ASSERT_NE(model->GetEntryPoint("ep2000"), nullptr);
    EXPECT_STREQ(model->GetEntryPoint("ep2000")->GetName(), "ep2000");
}

}  // namespace
}  // namespace test
}  // namespace lua
}  // namespace corvanite
