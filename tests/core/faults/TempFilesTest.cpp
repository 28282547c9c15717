// The program's temporary names and their clean-up at start: a write ended by a signal
// leaves its temporary file beside the target; the next start removes it, and only names
// of ours that are older than the running process.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>

#include "platform/FileIo.h"
#include "platform/TempFiles.h"

namespace fs = std::filesystem;
using namespace pluvora::platform;
using namespace std::chrono_literals;

namespace {

TEST(TempNames, OnlyTheProgramsOwnPatternCounts) {
    const struct {
        const char* name;
        bool own;
    } cases[] = {
        {"pluvora-tmp-tmpA1b2C3", true},           // in the temporary folder
        {"pluvora-tmp-", false},                   // the mark alone
        {".options.ini.pluvora-tmp-A1b2C3", true},  // beside a target
        {".自定义管道.ini.pluvora-tmp-x", true},
        {".options.ini.pluvora-tmp-", false},
        {"options.ini.pluvora-tmp-A1b2C3", false},  // a file of the user's without the dot
        {".pluvora-tmp-A1b2C3", false},             // no target name
        {".options.inipluvora-tmp-A1b2C3", false},
        {".options.ini.A1b2C3", false},             // another program's pattern
        {"tmpA1b2C3", false},
        {"x.pluvora-tmp-1", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isOwnTempName(c.name), c.own) << c.name;
}

TEST(TempNames, EveryTemporaryNameCarriesTheMark) {
    const fs::path file = createUniqueTempFile("x");
    const fs::path folder = createUniqueTempFolder("y");
    EXPECT_TRUE(isOwnTempName(file.filename().string())) << file;
    EXPECT_TRUE(isOwnTempName(folder.filename().string())) << folder;
    EXPECT_EQ(file.parent_path(), fs::temp_directory_path());
    fs::remove(file);
    fs::remove(folder);
}

class StaleTempFiles : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = createUniqueTempFolder("stale-");
        oldTmp_ = getenv("TMPDIR") ? getenv("TMPDIR") : "";
        fs::create_directory(root_ / "tmp");
        fs::create_directory(root_ / "program");
        setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
    }
    void TearDown() override {
        if (oldTmp_.empty()) unsetenv("TMPDIR"); else setenv("TMPDIR", oldTmp_.c_str(), 1);
        fs::remove_all(root_);
    }
    static std::set<std::string> names(const fs::path& folder) {
        std::set<std::string> s;
        for (const auto& e : fs::directory_iterator(folder)) s.insert(e.path().filename().string());
        return s;
    }
    static void make(const fs::path& p, fs::file_time_type when) {
        writeFileAtomically(p, "x");
        fs::last_write_time(p, when);
    }
    fs::path root_;
    std::string oldTmp_;
};

TEST_F(StaleTempFiles, AWriteEndedByASignalIsCleanedUpAtTheNextStart) {
    // A child writes the settings file under a file-size limit with SIGXFSZ left to end it.
    const fs::path program = root_ / "program";
    writeFileAtomically(program / "options.ini", "[OPTIONS]\r\n");
    const pid_t pid = fork();
    if (pid == 0) {
        rlimit lim{8, 8};
        setrlimit(RLIMIT_FSIZE, &lim);
        try {
            writeFileAtomically(program / "options.ini", std::string(4096, 'n'));
        } catch (...) {
        }
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ);
    std::set<std::string> left = names(program);
    left.erase("options.ini");
    ASSERT_EQ(left.size(), 1u);
    const std::string leftover = *left.begin();
    EXPECT_TRUE(isOwnTempName(leftover)) << leftover;
    EXPECT_EQ(leftover.rfind(".options.ini.", 0), 0u) << leftover;

    // The leftover was made after this process started, by a process that is gone: a start
    // now removes it and leaves the settings file.
    const auto removed = removeStaleTempFiles({program});
    EXPECT_EQ(removed, std::vector<fs::path>{program / leftover});
    EXPECT_EQ(names(program), std::set<std::string>{"options.ini"});
    EXPECT_EQ(readFileBytes(program / "options.ini"), "[OPTIONS]\r\n");
}

TEST_F(StaleTempFiles, OnlyOurNamesOlderThanTheProcessGo) {
    const auto start = processStartTime();
    const auto now = fs::file_time_type::clock::now();
    ASSERT_LE(start, now);
    const fs::path tmp = root_ / "tmp", program = root_ / "program";
    make(tmp / "pluvora-tmp-old", start - 1h);
    make(tmp / "pluvora-tmp-new", now);          // of a program started before us, still writing
    make(tmp / "other-old", start - 1h);         // not ours
    fs::create_directory(tmp / "pluvora-tmp-folder");
    make(tmp / "pluvora-tmp-folder" / "sheet.xml", start - 1h);
    fs::last_write_time(tmp / "pluvora-tmp-folder", start - 1h);
    make(program / ".自定义暴雨强度公式.txt.pluvora-tmp-AbC123", start - 2s);
    make(program / "自定义暴雨强度公式.txt", start - 1h);
    make(root_ / "outside.txt", start - 1h);
    fs::create_symlink(root_ / "outside.txt", program / ".x.pluvora-tmp-link");  // a link is never followed
    fs::last_write_time(root_ / "outside.txt", start - 1h);

    const auto removed = removeStaleTempFiles({program});
    EXPECT_EQ(std::set<fs::path>(removed.begin(), removed.end()),
              (std::set<fs::path>{tmp / "pluvora-tmp-old", tmp / "pluvora-tmp-folder",
                                  program / ".自定义暴雨强度公式.txt.pluvora-tmp-AbC123"}));
    EXPECT_EQ(names(tmp), (std::set<std::string>{"pluvora-tmp-new", "other-old"}));
    EXPECT_EQ(names(program), (std::set<std::string>{"自定义暴雨强度公式.txt", ".x.pluvora-tmp-link"}));
    EXPECT_TRUE(fs::exists(root_ / "outside.txt"));
    // A folder that does not exist is passed over.
    EXPECT_TRUE(removeStaleTempFiles({root_ / "missing"}).empty());
}

}  // namespace
