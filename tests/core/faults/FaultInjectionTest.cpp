// Every file the program writes, under the faults a real disk produces: a folder that takes
// no files, a target that is a folder (the final rename fails), and a full disk (a file-size
// limit in a child process, so that write() fails with EFBIG part way). In each case the
// writer refuses with the product's message naming the path, the file that was there
// before is unchanged, and no temporary file is left beside it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <string>

#include "app/Settings.h"
#include "database/UserFormulaFile.h"
#include "network/DetailFile.h"
#include "network/WorkbookExport.h"
#include "platform/FileIo.h"
#include "tools/PipeInfoEdit.h"

namespace fs = std::filesystem;
using namespace pluvora;

namespace {

network::SegmentTable oneSegment() {
    network::SegmentTable t;
    t.setRowCount(2);
    t.setCell(network::kColNumber, 1, "1-2");
    t.setCell(network::kColLength, 1, "50.00");
    t.setCell(network::kColMaterial, 1, "铸铁管");
    return t;
}

struct Writer {
    const char* what;
    std::string fileName;                        // the name the writer writes under
    std::string messageStart;                    // how its refusal begins
    std::function<void(const fs::path&)> write;  // writes to that path (throws on failure)
    // How the refusal of a folder as target begins, where the writer reads the file first.
    std::string folderMessageStart = messageStart;
};
void PrintTo(const Writer& w, std::ostream* os) { *os << w.what; }

const Writer kWriters[] = {
    {"user formula file", database::kUserFormulaFileName,
     std::string("无法写入") + database::kUserFormulaFileName + "：",
     [](const fs::path& target) {
         // A folder that takes no files sends the file to the per-user data folder, here
         // inside that same folder.
         ::setenv("XDG_DATA_HOME", target.parent_path().c_str(), 1);
         database::UserFormulaFile file(target.parent_path());
         ::unsetenv("XDG_DATA_HOME");
         file.lines() = {"// 我的公式", "50001|湖北|黄石|4369|1200|0.7||8|0.6"};
         file.save();
     }},
    {"custom pipe file", "自定义管道.ini", "无法写入自定义管道.ini：",
     [](const fs::path& target) {
         tools::PipeInfoForm form;
         form.rows = {{"300", "290"}, {"400", "388"}};
         tools::savePipeInfo(target, "新管材", form);
     },
     "无法读取自定义管道.ini：这是文件夹，不是文件："},
    {"settings", "options.ini", "无法写入options.ini：",
     [](const fs::path& target) {
         app::StoredSettings settings;
         settings.province = "湖北";
         settings.city = "黄石";
         app::saveSettings(target, settings);
     },
     "无法读取options.ini：这是文件夹，不是文件："},
    {"detailed data file", "室外详算数据.txt", "数据未保存：",
     [](const fs::path& target) { network::saveDetailFile(oneSegment(), target, "https://maker.example"); }},
    {"workbook", "湖北-黄石 室外详算结果.xlsx", "创建文件不成功，",
     [](const fs::path& target) {
         network::WorkbookInfo info{"湖北", "黄石", "铸铁管", 3, "q=2011/(t+8)^0.711"};
         network::exportDetailWorkbook(oneSegment(), info, target);
     }},
};

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

std::string readAll(const fs::path& p) { return platform::readFileBytes(p); }

// Runs the writer; returns its message, or "" when it did not refuse.
std::string refusal(const Writer& w, const fs::path& target) {
    try {
        w.write(target);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// Runs the writer in a child process whose files may grow to limitBytes at most.
std::string refusalWithFileSizeLimit(const Writer& w, const fs::path& target, rlim_t limitBytes) {
    int fds[2];
    if (::pipe(fds) != 0) return "pipe failed";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ::signal(SIGXFSZ, SIG_IGN);  // write() then fails with EFBIG instead of ending the process
        rlimit lim{limitBytes, limitBytes};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        const std::string message = refusal(w, target);
        (void)!::write(fds[1], message.data(), message.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string message;
    char buf[512];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) message.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer's process ended abnormally";
    return message;
}

class FaultInjection : public ::testing::TestWithParam<Writer> {
protected:
    void SetUp() override {
        folder_ = platform::createUniqueTempFolder("faults-");
    }
    void TearDown() override { fs::remove_all(folder_); }
    fs::path folder_;
};

TEST_P(FaultInjection, WritesWhenNothingIsWrong) {
    // The baseline of the cases below: the writer does write here, and leaves only its file.
    const Writer& w = GetParam();
    const fs::path target = folder_ / w.fileName;
    EXPECT_EQ(refusal(w, target), "");
    EXPECT_TRUE(fs::is_regular_file(target));
    EXPECT_EQ(namesIn(folder_), std::set<std::string>{w.fileName});
}

TEST_P(FaultInjection, FolderThatTakesNoFiles) {
    // The kernel's /sys takes no new file, even from the administrator.
    const Writer& w = GetParam();
    const fs::path target = fs::path("/sys") / w.fileName;
    const std::string message = refusal(w, target);
    EXPECT_EQ(message.rfind(w.messageStart, 0), 0u) << message;
    EXPECT_NE(message.find("/sys"), std::string::npos) << message;
    EXPECT_FALSE(fs::exists(target));
}

TEST_P(FaultInjection, TargetThatIsAFolderStaysAsItWas) {
    // The file is written beside the target and renamed over it; the rename fails.
    const Writer& w = GetParam();
    const fs::path target = folder_ / w.fileName;
    fs::create_directory(target);
    platform::writeFileAtomically(target / "inside.txt", "kept");
    const std::string message = refusal(w, target);
    EXPECT_EQ(message.rfind(w.folderMessageStart, 0), 0u) << message;
    EXPECT_NE(message.find(target.string()), std::string::npos) << message;
    ASSERT_TRUE(fs::is_directory(target));
    EXPECT_EQ(readAll(target / "inside.txt"), "kept");
    EXPECT_EQ(namesIn(folder_), std::set<std::string>{w.fileName});
    EXPECT_EQ(namesIn(target), std::set<std::string>{"inside.txt"});
}

TEST_P(FaultInjection, FullDiskKeepsThePreviousFile) {
    // The previous file must be a file the writer could have made itself, since the ini
    // writers read it first; it is made by the same writer, then written again under a
    // limit too small for the new content.
    const Writer& w = GetParam();
    const fs::path target = folder_ / w.fileName;
    ASSERT_EQ(refusal(w, target), "");
    const std::string before = readAll(target);
    ASSERT_GT(before.size(), 16u);
    const std::string message = refusalWithFileSizeLimit(w, target, 16);
    EXPECT_EQ(message.rfind(w.messageStart, 0), 0u) << message;
    EXPECT_NE(message.find(std::strerror(EFBIG)), std::string::npos) << message;
    EXPECT_EQ(readAll(target), before);
    EXPECT_EQ(namesIn(folder_), std::set<std::string>{w.fileName});
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, FaultInjection, ::testing::ValuesIn(kWriters),
                         [](const ::testing::TestParamInfo<Writer>& info) {
                             std::string name;
                             for (char c : std::string(info.param.what)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

}  // namespace
