#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <type_traits>

#include "DLib.h"

namespace fs = std::filesystem;
using corvanite::sys::DLib;

namespace {

// Collects what the process-wide logger writes on standard output while it lives.
class StdoutCapture {
  public:
    StdoutCapture() : saved_(std::cout.rdbuf(out_.rdbuf())) {}
    ~StdoutCapture() { std::cout.rdbuf(saved_); }
    std::string text() const { return out_.str(); }

  private:
    std::ostringstream out_;
    std::streambuf* saved_;
};

fs::path probe(int answer) {
    return fs::path(CORVANITE_LIB_DIR) / ("libcorvanite_probe" + std::to_string(answer) + ".so");
}

// Places a copy of a probe build at the path (a new file each time, so the loader sees a
// library of its own there).
void place(int answer, const fs::path& path) {
    fs::create_directories(path.parent_path());
    const fs::path partial = path.string() + ".partial";
    fs::copy_file(probe(answer), partial, fs::copy_options::overwrite_existing);
    fs::rename(partial, path);
}

int answerOf(const DLib& lib) {
    auto entry = reinterpret_cast<int (*)()>(lib.handler->getEntry("corvanite_probe_answer"));
    return entry != nullptr ? entry() : -1;
}

std::string escaped(const std::string& text) {
    return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

struct NameCase {
    const char* name;          // as given to DLib
    const char* firstChoice;   // a file in the search directory holding build 1
    const char* secondChoice;  // a file holding build 2, tried later or never; may be empty
};

// Each row names files of its own: the test processes may run at the same time.
const NameCase _nameCases[] = {
    {"cvp_plain", "libcvp_plain.so", ""},
    {"cvp_bare", "cvp_bare", "libcvp_bare.so"},
    {"cvp_ext", "cvp_ext.so", "libcvp_ext.so"},
    {"cvp_dso.so", "libcvp_dso.so.so", ""},
    {"cvp_dso2.so", "cvp_dso2.so.so", "libcvp_dso2.so.so"},
    {"libcvp_full.so", "libcvp_full.so", "libcvp_full.so.so"},
};

}  // namespace

TEST(DLib, IsNotCopyable) {
    EXPECT_FALSE(std::is_copy_constructible_v<DLib>);
    EXPECT_FALSE(std::is_copy_assignable_v<DLib>);
}

TEST(DLib, TriesTheNameThenDotSoThenLibPrefixOnTheSearchPath) {
    const fs::path dir(CORVANITE_SEARCH_DIR);
    for (const NameCase& c : _nameCases) {
        place(1, dir / c.firstChoice);
        if (*c.secondChoice != '\0') {
            place(2, dir / c.secondChoice);
        }
        StdoutCapture capture;
        DLib lib(c.name);
        EXPECT_EQ(lib.handler->getName(), c.name);
        EXPECT_EQ(answerOf(lib), 1) << c.name;
        EXPECT_EQ(capture.text(), "") << c.name;
    }
}

// The loader searches the run path of the system library, as it does for any caller.
TEST(DLib, FindsAShortNameThroughTheRunPathOfTheSystemLibrary) {
    StdoutCapture capture;
    DLib lib("corvanite_probe2");
    EXPECT_EQ(answerOf(lib), 2);
    EXPECT_EQ(capture.text(), "");
}

TEST(DLib, TriesANameWithADirectoryLastUnderLibOfTheWorkingDirectory) {
    const fs::path work = fs::temp_directory_path() / ("cvp_work_" + std::to_string(getpid()));
    const std::string name = "/cvp_nowhere_" + std::to_string(getpid()) + "/kern";
    place(1, work / ("lib" + name + ".so"));
    const fs::path saved = fs::current_path();
    fs::current_path(work);
    {
        DLib lib(name.c_str());
        EXPECT_EQ(answerOf(lib), 1);
        EXPECT_EQ(lib.handler->getName(), name);
    }
    fs::current_path(saved);
    fs::remove_all(work);
}

TEST(DLib, FailedLoadLogsAndThrowsTheSameText) {
    StdoutCapture capture;
    std::string what;
    try {
        DLib lib("cvp_missing");
        FAIL() << "a library that does not exist was loaded";
    } catch (const std::runtime_error& e) {
        what = e.what();
    }
    // Names the library as given, then the loader's message about the last form tried.
    EXPECT_TRUE(std::regex_match(
        what, std::regex("Can't load library cvp_missing: .*libcvp_missing\\.so.*")))
        << what;
    EXPECT_TRUE(std::regex_match(capture.text(),
                                 std::regex(R"(\d+\.\d{9}\tERROR\t)" + escaped(what) + "\n")))
        << capture.text();
}

TEST(DLib, NullLibraryOrSymbolNameIsALogicErrorAndLogsNothing) {
    place(1, fs::path(CORVANITE_SEARCH_DIR) / "libcvp_null.so");
    DLib lib("cvp_null");
    StdoutCapture capture;
    EXPECT_THROW(DLib(nullptr), std::logic_error);
    EXPECT_THROW(lib.handler->getEntry(nullptr), std::logic_error);
    EXPECT_EQ(capture.text(), "");
    EXPECT_EQ(answerOf(lib), 1);
}

TEST(DLib, MissingSymbolGivesNullAndOneWarningAndTheLibraryStaysUsable) {
    place(1, fs::path(CORVANITE_SEARCH_DIR) / "libcvp_symbols.so");
    DLib lib("cvp_symbols");
    StdoutCapture capture;
    EXPECT_EQ(lib.handler->getEntry("no_such_symbol"), nullptr);
    const std::string text = capture.text();
    EXPECT_TRUE(std::regex_match(
        text,
        std::regex(
            R"(\d+\.\d{9}\tWARNING\tCan't find Symbol no_such_symbol from lib cvp_symbols: .*no_such_symbol.*\n)")))
        << text;
    EXPECT_EQ(answerOf(lib), 1);
    EXPECT_EQ(capture.text(), text);
}

// The open mode RTLD_LAZY | RTLD_NOW, without RTLD_GLOBAL: the loader binds lazily (a library
// with a reference that nothing resolves still loads, as it would not with RTLD_NOW alone), and
// the library's symbols stay its own.
TEST(DLib, OpensWithLazyBindingAndKeepsTheSymbolsLocal) {
    StdoutCapture capture;
    DLib lib("corvanite_probe_unresolved");
    EXPECT_EQ(answerOf(lib), 0);
    EXPECT_NE(lib.handler->getEntry("corvanite_probe_unresolved"), nullptr);
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "corvanite_probe_answer"), nullptr);
    EXPECT_EQ(capture.text(), "");
}

TEST(DLib, UnloadsTheLibraryWhenDestroyed) {
    const fs::path path = fs::path(CORVANITE_SEARCH_DIR) / "libcvp_unload.so";
    place(1, path);
    auto loaded = [&path] {
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle != nullptr) {
            dlclose(handle);
        }
        return handle != nullptr;
    };
    {
        DLib lib("cvp_unload");
        EXPECT_TRUE(loaded());
    }
    EXPECT_FALSE(loaded());
}
