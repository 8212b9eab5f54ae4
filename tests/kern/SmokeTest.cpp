/*
 * Builds a simulator around one testpkg::AllKinds model and checks that its int32 field starts at
 * 32. It then schedules the step entry point and runs until that field reads 35.
 */
#include <gtest/gtest.h>

#include "KernelFixture.h"

namespace kerntest {
namespace {

using SmokeTest = KernelFixture;

TEST_F(SmokeTest, RunsThePackage) {
    loadPackage();
    addModel("testpkg::AllKinds", "m1");
    simulator->Publish();
    simulator->Configure();
    simulator->Connect();
    EXPECT_EQ(value("/Models/m1/int32").value.int32Value, 32);
    simulator->GetScheduler()->AddSimulationTimeEvent(entryPoint("/Models/m1/step"), 0, 1000000, 2);
    EXPECT_TRUE(runUntil([this] { return value("/Models/m1/int32").value.int32Value == 35; }));
}

}  // namespace
}  // namespace kerntest
