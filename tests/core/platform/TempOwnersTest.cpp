// The clean-up of temporary files at start against other running instances: every name
// carries the process that made it; a running owner's files stay however old they are, and
// the leftovers of a killed one go at once.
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

TEST(TempOwners, NamesCarryTheirOwner) {
    const struct {
        const char* name;
        long long owner;  // 0: none
    } cases[] = {
        {"pluvora-tmp-tmp@4711.Ab3dE9", 4711},
        {".options.ini.pluvora-tmp-@4711.Ab3dE9", 4711},
        {".a@b.ini.pluvora-tmp-@12.x1y2z3", 12},
        {"pluvora-tmp-tmpAb3dE9", 0},                  // of an earlier version
        {".options.ini.pluvora-tmp-Ab3dE9", 0},
        {"pluvora-tmp-tmp@4711Ab3dE9", 0},             // no "." before the random part
        {"pluvora-tmp-tmp@.Ab3dE9", 0},                // no number
        {"pluvora-tmp-tmp@47x1.Ab3dE9", 0},
        {"pluvora-tmp-tmp@0.Ab3dE9", 0},
        {"pluvora-tmp-tmp@4711.Ab3dE", 0},             // five random characters
        {"other@4711.Ab3dE9", 0},                      // not ours
    };
    for (const auto& c : cases) {
        const auto owner = tempNameOwner(c.name);
        EXPECT_EQ(owner.value_or(0), c.owner) << c.name;
    }
    const fs::path file = createUniqueTempFile("x");
    const fs::path folder = createUniqueTempFolder("y");
    EXPECT_EQ(tempNameOwner(file.filename().string()).value_or(0), ::getpid()) << file;
    EXPECT_EQ(tempNameOwner(folder.filename().string()).value_or(0), ::getpid()) << folder;
    fs::remove(file);
    fs::remove(folder);
}

class TempOwnersCleanUp : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = createUniqueTempFolder("owners-");
        oldTmp_ = getenv("TMPDIR") ? getenv("TMPDIR") : "";
        fs::create_directory(root_ / "tmp");
        fs::create_directory(root_ / "program");
        setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
    }
    void TearDown() override {
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
        }
        if (oldTmp_.empty()) unsetenv("TMPDIR"); else setenv("TMPDIR", oldTmp_.c_str(), 1);
        fs::remove_all(root_);
    }
    static std::set<std::string> names(const fs::path& folder) {
        std::set<std::string> s;
        for (const auto& e : fs::directory_iterator(folder)) s.insert(e.path().filename().string());
        return s;
    }
    fs::path root_;
    std::string oldTmp_;
    pid_t child_ = -1;
};

TEST_F(TempOwnersCleanUp, ARunningInstancesFilesStayUntilItIsGone) {
    // A second process makes its database copy, a working folder and the temporary file of
    // a save in progress, then waits (a running instance).
    const fs::path program = root_ / "program";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    child_ = ::fork();
    if (child_ == 0) {
        createUniqueTempFile("tmp");
        createUniqueTempFolder("tmp");
        const fs::path save = program / (".自定义暴雨强度公式.txt." + std::string(kTempMark) + ownerTag() + "Ab3dE9");
        writeFileAtomically(save, "half written");
        (void)!::write(ready[1], "x", 1);
        ::pause();
        _exit(0);
    }
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    const auto made = names(root_ / "tmp");
    ASSERT_EQ(made.size(), 2u);
    ASSERT_EQ(names(program).size(), 1u);
    for (const auto& n : made) EXPECT_EQ(tempNameOwner(n).value_or(0), child_) << n;

    // An instance starting later (an hour on) leaves all three alone, old as they may be.
    EXPECT_TRUE(removeStaleTempFiles({program}, fs::file_time_type::clock::now() + 1h).empty());
    EXPECT_EQ(names(root_ / "tmp"), made);
    EXPECT_EQ(names(program).size(), 1u);

    // Killed: its files go at the next start, however new they are.
    ::kill(child_, SIGKILL);
    ::waitpid(child_, nullptr, 0);
    child_ = -1;
    EXPECT_EQ(removeStaleTempFiles({program}, fs::file_time_type::clock::now() - 1h).size(), 3u);
    EXPECT_TRUE(names(root_ / "tmp").empty());
    EXPECT_TRUE(names(program).empty());
}

TEST_F(TempOwnersCleanUp, AKilledSaveLeavesNothingForLong) {
    // A save ended by a signal (a file-size limit) half-way: the old file stays, its hidden
    // temporary file beside it goes at the next start, made after this process as it is.
    const fs::path program = root_ / "program";
    writeFileAtomically(program / "options.ini", "[OPTIONS]\r\n");
    child_ = ::fork();
    if (child_ == 0) {
        rlimit lim{8, 8};
        setrlimit(RLIMIT_FSIZE, &lim);
        try {
            writeFileAtomically(program / "options.ini", std::string(4096, 'n'));
        } catch (...) {
        }
        _exit(0);
    }
    int status = 0;
    ::waitpid(child_, &status, 0);
    const pid_t killed = child_;
    child_ = -1;
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ);
    std::set<std::string> left = names(program);
    left.erase("options.ini");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(tempNameOwner(*left.begin()).value_or(0), killed) << *left.begin();
    EXPECT_EQ(removeStaleTempFiles({program}), std::vector<fs::path>{program / *left.begin()});
    EXPECT_EQ(names(program), std::set<std::string>{"options.ini"});
    EXPECT_EQ(readFileBytes(program / "options.ini"), "[OPTIONS]\r\n");
}

TEST_F(TempOwnersCleanUp, AReusedProcessNumberIsNoOwner) {
    // A name whose number belongs to a process started after the name was last changed: its
    // owner is gone (the number was given again). This process's own names always stay.
    const fs::path tmp = root_ / "tmp";
    child_ = ::fork();
    if (child_ == 0) {
        ::pause();
        _exit(0);
    }
    const auto hourAgo = processStartTime() - 1h;
    const std::string reused = std::string(kTempMark) + "tmp@" + std::to_string(child_) + ".Ab3dE9";
    const std::string own = std::string(kTempMark) + "tmp" + ownerTag() + "Ab3dE9";
    const std::string init = std::string(kTempMark) + "tmp@1.Ab3dE9";  // started at boot: a live owner
    for (const auto& n : {reused, own}) {
        writeFileAtomically(tmp / n, "x");
        fs::last_write_time(tmp / n, hourAgo);
    }
    writeFileAtomically(tmp / init, "x");
    EXPECT_EQ(removeStaleTempFiles({}, fs::file_time_type::clock::now() + 1h), std::vector<fs::path>{tmp / reused});
    EXPECT_EQ(names(tmp), (std::set<std::string>{own, init}));
}

}  // namespace
