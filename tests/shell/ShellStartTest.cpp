// The shell's start: what its command line means, the prompt's texts on a terminal, and the
// copy of its version texts made before main.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ShellRun.h"

extern const char* _corvanite_corvanite_version;
extern const char* _corvanite_corvanite_vinfo;
extern const char* _corvanite_version;
extern const char* _corvanite_vinfo;

using corvanite::test::ShellResult;
using corvanite::test::ShellRun;

namespace {

// A shell run from a fresh directory, which is also its home.
class ShellStartTest : public ::testing::Test {
  protected:
    void SetUp() override {
        run_.environment = {{"HOME", dir_}, {"LUA_CPATH", CORVANITE_LUA_MODULE_DIR "/?.so;;"}};
        run_.workingDirectory = dir_;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    const std::string dir_ = corvanite::test::makeTempDir();
    ShellRun run_;
};

// Every argument is a script path, also one that reads like an option of Lua's own shell.
TEST_F(ShellStartTest, ArgumentsBeginningWithADashAreScriptPaths) {
    corvanite::test::writeFile(dir_ + "/-e", "print('the script -e')\n");
    corvanite::test::writeFile(dir_ + "/--", "print('the script --')\n");
    corvanite::test::writeFile(dir_ + "/-", "print('the script -')\n");
    run_.arguments = {"-e", "--", "-"};
    ShellResult result = run_.run();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "plop\nthe script -e\nplop\nthe script --\nplop\nthe script -\n");
}

// The primary prompt ">  " before each chunk, the continuation prompt ">> " inside one.
TEST_F(ShellStartTest, ThePromptsOnATerminal) {
    run_.input = "if true then\nend\n";
    ShellResult result = run_.runOnTerminal();
    EXPECT_EQ(result.status, 0) << result.err;
    const size_t primary = result.out.find(">  ");
    ASSERT_NE(primary, std::string::npos) << result.out;
    const size_t continuation = result.out.find(">> ", primary);
    ASSERT_NE(continuation, std::string::npos) << result.out;
    EXPECT_NE(result.out.find(">  ", continuation), std::string::npos) << result.out;
}

// This program links the shell's version objects, so their start-up copy has run before main.
TEST(ShellVersion, TheProductNamesPointAtTheProgramsTexts) {
    EXPECT_EQ(_corvanite_version, _corvanite_corvanite_version);
    EXPECT_EQ(_corvanite_vinfo, _corvanite_corvanite_vinfo);
    EXPECT_STREQ(_corvanite_version, "1.0.12");
    EXPECT_EQ(std::string(_corvanite_vinfo).rfind("$Attr: app.name=corvanite $ ", 0), 0u);
}

}  // namespace
