#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "KernelFixture.h"
#include "Smp/ISimpleField.h"

namespace kerntest {
namespace {

// A simulation with a text field, and a scratch directory for its state files.
class StateFileTest : public KernelFixture {
  protected:
    void SetUp() override {
        KernelFixture::SetUp();
        loadPackage();
        addModel("testpkg::AllKinds", "m1");
        simulator_->Connect();
        char pattern[] = "/tmp/kern_state_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory_ = pattern;
    }
    void TearDown() override {
        KernelFixture::TearDown();
        std::string command = "rm -rf " + directory_;
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    void setText(const std::string& text) {
        dynamic_cast<Smp::ISimpleField*>(field("/Models/m1/string8"))
            ->SetValue(Smp::AnySimple(Smp::PrimitiveTypeKind::PTK_String8, text.c_str()));
    }
    std::string text() const { return value("/Models/m1/string8").value.string8Value; }
    static std::vector<char> bytesOf(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in), {});
    }
    // The message of the Restore's failure, "" when it succeeds.
    std::string restoreFailure(const std::string& path) {
        try {
            simulator_->Restore(path.c_str());
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }

    std::string directory_;
};

TEST_F(StateFileTest, AFailedStoreLeavesTheOldFileWhole) {
    const std::string file = directory_ + "/state.bin";
    setText("old");
    simulator_->Store(file.c_str());
    const std::vector<char> old = bytesOf(file);
    // The file system refuses a file longer than the old one: the new state cannot be written.
    setText(std::string(4096, 'n'));
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    rlimit small = before;
    small.rlim_cur = old.size() + 100;
    setrlimit(RLIMIT_FSIZE, &small);
    EXPECT_THROW(simulator_->Store(file.c_str()), std::runtime_error);
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(bytesOf(file), old);
    EXPECT_EQ(simulator_->GetState(), Smp::SimulatorStateKind::SSK_Standby);
    // Nothing is left behind in the directory but the state file.
    EXPECT_EQ(std::system(("test $(ls -A " + directory_ + " | wc -l) -eq 1").c_str()), 0);
    simulator_->Store(file.c_str());
    setText("other");
    simulator_->Restore(file.c_str());
    EXPECT_EQ(text(), std::string(4096, 'n'));
}

// Every name that the file system takes can be stored and restored, the longest too, though
// the file is written under a longer hidden name first.
TEST_F(StateFileTest, NamesUpToTheLongestAreStoredAndRestored) {
    for (const std::size_t length : {1, 247, 248, 255}) {
        const std::string file = directory_ + "/" + std::string(length, 'n');
        setText("stored");
        EXPECT_NO_THROW(simulator_->Store(file.c_str())) << length;
        setText("other");
        EXPECT_EQ(restoreFailure(file), "") << length;
        EXPECT_EQ(text(), "stored") << length;
        std::remove(file.c_str());
    }
    EXPECT_EQ(std::system(("test -z \"$(ls -A " + directory_ + ")\"").c_str()), 0);
}

TEST_F(StateFileTest, RestoreReadsOnlyRegularFiles) {
    const std::string file = directory_ + "/state.bin";
    setText("kept");
    simulator_->Store(file.c_str());
    const std::string link = directory_ + "/link";
    const std::string fifo = directory_ + "/fifo";
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    setText("current");
    for (const std::string& path : {link, fifo, directory_, std::string("/dev/zero")}) {
        // A FIFO without a writer would block a reading open for ever.
        EXPECT_NE(restoreFailure(path), "") << path;
        EXPECT_EQ(simulator_->GetState(), Smp::SimulatorStateKind::SSK_Standby) << path;
        EXPECT_EQ(text(), "current") << path;
    }
    EXPECT_EQ(restoreFailure(file), "");
    EXPECT_EQ(text(), "kept");
}

TEST_F(StateFileTest, RestoreRefusesMoreThanTheStateCanHoldUnread) {
    const std::string file = directory_ + "/huge.bin";
    { std::ofstream out(file, std::ios::binary); }
    ASSERT_EQ(truncate(file.c_str(), 1L << 40), 0);  // sparse: 1 TiB on no disk
    const std::string failure = restoreFailure(file);
    EXPECT_NE(failure.find("larger than the simulation's state can hold"), std::string::npos)
        << failure;
    EXPECT_EQ(simulator_->GetState(), Smp::SimulatorStateKind::SSK_Standby);
}

}  // namespace
}  // namespace kerntest
