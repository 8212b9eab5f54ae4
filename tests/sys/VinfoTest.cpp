/*
 * Checks the version attribute texts embedded in every deliverable. Each text is a run of "$Attr:
 * key=value $ " items in a fixed key order; items splits it, expectWellFormed checks keys and
 * known values, and comparable blanks the per-file fields so texts from different files can be
 * compared. Files are read as raw bytes, and libraries are also opened with dlopen so their
 * exported texts can be matched against the bytes in the file.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

extern const char* _corvanite_sys_version;
extern const char* _corvanite_sys_vinfo;

namespace fs = std::filesystem;

namespace {

// Expected keys, in the order the items must appear.
const char* const _keys[] = {"app.name",   "app.version", "app.revision", "app.file",
                             "company",    "copyright",   "build.mode",   "build.opts",
                             "build.date", "build.host",  "build.user",   "build.id"};
const char* const _marker = "$Attr: ";

struct Item {
    std::string key;
    std::string value;
};

// Splits an attribute text into its items; an item's value ends at the first " $".
std::vector<Item> items(const std::string& text) {
    std::vector<Item> result;
    size_t at = 0;
    // Parsing stops at the first position that does not start a marker. For "$Attr: a=1 $ ":
    // keyStart=7, equals=8, end=10, giving {a,1}; at becomes 13, the end of the text, and the loop
    // stops.
    while (text.compare(at, std::string(_marker).size(), _marker) == 0) {
        const size_t keyStart = at + std::string(_marker).size();
        const size_t equals = text.find('=', keyStart);
        const size_t end = text.find(" $", equals);
        // An item with no '=' or no closing " $" ends the parse, and the items found so far are
        // kept.
        if (equals == std::string::npos || end == std::string::npos) {
            break;
        }
        result.push_back(
            {text.substr(keyStart, equals - keyStart), text.substr(equals + 1, end - equals - 1)});
        at = end + 3;  // past " $" and the blank after it
    }
    return result;
}

// The text with the values that may differ between deliverables blanked.
std::string comparable(const std::string& text) {
    std::string result;
    for (const Item& item : items(text)) {
        // These two fields are the ones allowed to differ between deliverables.
        const bool varies = item.key == "app.file" || item.key == "build.date";
        result += item.key + "=" + (varies ? "" : item.value) + "|";
    }
    return result;
}

void expectWellFormed(const std::string& text, const std::string& fileName) {
    const std::vector<Item> found = items(text);
    ASSERT_EQ(found.size(), std::size(_keys)) << text;
    for (size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].key, _keys[i]);
    }
    // Twelve items, each with one '$' in its marker and one in its " $" terminator, give 24.
    EXPECT_EQ(std::count(text.begin(), text.end(), '$'), 24) << text;
    // The text must end with the last item's terminator and its trailing blank.
    EXPECT_EQ(text.substr(text.size() - 2), "$ ");
    EXPECT_EQ(found[0].value, "corvanite");
    EXPECT_EQ(found[1].value, "1.0.12");
    EXPECT_TRUE(
        std::regex_match(found[2].value, std::regex("corvanite-1\\.0\\.12-([0-9a-f]{7}|unknown)")))
        << found[2].value;
    EXPECT_EQ(found[3].value, fileName);
    EXPECT_EQ(found[7].value, "SOL_ALL_SAFETIES_ON=1 SOL_ALL_SAFETIES_ON=1");
    EXPECT_NE(found[8].value, "");
}

// The attribute text found in a file by its first marker, up to the terminating null.
std::string textInFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t start = bytes.find("$Attr: app.name=");
    // Building from c_str stops the text at the first null byte after the marker. A file without a
    // marker yields an empty text.
    return start == std::string::npos ? "" : std::string(bytes.c_str() + start);
}

struct Deliverable {
    const char* file;
    const char* module;  // empty for the program, which does not export its texts
};

const Deliverable _deliverables[] = {
    {"libcorvanite_sys.so", "sys"},
    {"libcorvanite_lua.so", "lua"},
    {"libcorvanite_rest.so", "rest"},
    {"corvanite", ""},
};

fs::path pathOf(const Deliverable& d) {
    // An empty module means the program, which lives in the binary directory.
    return fs::path(*d.module != '\0' ? CORVANITE_LIB_DIR : CORVANITE_BIN_DIR) / d.file;
}

// The texts that a library exports, read through its symbols.
std::pair<std::string, std::string> exportedTexts(const Deliverable& d) {
    // RTLD_NOW makes the load fail if any reference is unresolved.
    void* handle = dlopen(pathOf(d).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        ADD_FAILURE() << d.file << " does not load: " << dlerror();
        return {};
    }
    const std::string prefix = std::string("_corvanite_") + d.module;
    // The exported symbols are pointers to the texts, so their addresses are pointers to pointers.
    auto version = static_cast<const char**>(dlsym(handle, (prefix + "_version").c_str()));
    auto vinfo = static_cast<const char**>(dlsym(handle, (prefix + "_vinfo").c_str()));
    std::pair<std::string, std::string> texts;
    if (version == nullptr || vinfo == nullptr) {
        ADD_FAILURE() << d.file << " does not export " << prefix << "_version and _vinfo";
    } else {
        // The texts are copied before dlclose, which may unmap the memory they point into.
        texts = {*version, *vinfo};
    }
    dlclose(handle);
    return texts;
}

}  // namespace

TEST(Vinfo, SystemLibraryTextsAreWellFormed) {
    // The system library linked into this test exposes its texts directly.
    EXPECT_STREQ(_corvanite_sys_version, "1.0.12");
    expectWellFormed(_corvanite_sys_vinfo, "libcorvanite_sys.so");
}

TEST(Vinfo, EveryDeliverableCarriesTheSameTextButForFileAndDate) {
    for (const Deliverable& d : _deliverables) {
        SCOPED_TRACE(d.file);
        ASSERT_TRUE(fs::exists(pathOf(d))) << pathOf(d);
        const std::string inFile = textInFile(pathOf(d));
        expectWellFormed(inFile, d.file);
        // The linked system library's text is the reference that every deliverable must match.
        EXPECT_EQ(comparable(inFile), comparable(_corvanite_sys_vinfo));
        if (*d.module != '\0') {
            const auto [version, vinfo] = exportedTexts(d);
            EXPECT_EQ(version, "1.0.12");
            // The exported text must equal the bytes found in the file.
            EXPECT_EQ(vinfo, inFile);
        }
    }
}
