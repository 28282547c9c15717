// The installed-files list (resource UpdateINI): what an update may replace or remove in the
// program folder. It names only files this build puts into its program folder, and nothing
// a user keeps there.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Encoding.h"
#include "platform/Resources.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> listedFiles() {
    const std::string text = pluvora::platform::gbkToUtf8(pluvora::platform::resource("UpdateINI"));
    std::vector<std::string> lines;
    std::string line;
    for (char c : text + "\n") {
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty()) lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    return lines;
}

}  // namespace

TEST(InstalledFilesList, NamesOnlyFilesThisBuildPutsInItsProgramFolder) {
    const std::vector<std::string> listed = listedFiles();
    ASSERT_FALSE(listed.empty());
    const fs::path build = PLUVORA_BINARY_DIR;  // the program folder of a build
    for (const std::string& name : listed) {
        SCOPED_TRACE(name);
        // A path of this system: no Windows separator, no Windows program.
        EXPECT_EQ(name.find('\\'), std::string::npos);
        EXPECT_NE(name.substr(name.size() >= 4 ? name.size() - 4 : 0), ".exe");
        // Nothing the user writes: the user formula and pipe files, the options, the
        // pictures of res/ (a user's own res/北京.jpg must never be removed).
        for (const char* own : {"自定义暴雨强度公式.txt", "自定义管道.ini", "options.ini", "update.ini"})
            EXPECT_NE(name, own);
        EXPECT_NE(name.rfind("res/", 0), 0u);
        // Made by this build beside its programs.
        EXPECT_TRUE(fs::is_regular_file(build / fs::u8path(name))) << (build / fs::u8path(name));
    }
    // The programs themselves are on it.
    for (const char* program : {"Pluvora", "pluvora-cli"})
        EXPECT_NE(std::find(listed.begin(), listed.end(), program), listed.end()) << program;
}
