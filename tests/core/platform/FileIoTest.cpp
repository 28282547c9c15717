// What the whole-file reads and the crash-safe writes accept as their file: a regular file
// only. A write never puts a regular file in place of a device node, a FIFO or a socket
// (through a symbolic link or not) nor over a read-only file; a read never waits on a FIFO.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/FileIo.h"

namespace fs = std::filesystem;
using namespace pluvora::platform;

namespace {

class FileTargets : public ::testing::Test {
protected:
    void SetUp() override { dir_ = createUniqueTempFolder("fileio-"); }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir_ / "sub", fs::perms::owner_all, ec);
        fs::remove_all(dir_);
    }
    std::set<std::string> names() const {
        std::set<std::string> s;
        for (const auto& e : fs::directory_iterator(dir_)) s.insert(e.path().filename().string());
        return s;
    }
    // The FileError's message when `run` throws one; "" when it does not throw.
    static std::string refusal(const std::function<void()>& run) {
        try {
            run();
        } catch (const FileError& e) {
            return e.what();
        }
        return "";
    }
    fs::path dir_;
};

TEST_F(FileTargets, AReadOnlyFileIsRefusedAndKept) {
    const fs::path file = dir_ / "out.txt";
    writeFileAtomically(file, "old");
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);  // 0444
    EXPECT_EQ(refusal([&] { writeFileAtomically(file, "new"); }), "文件是只读的，不能覆盖：" + file.string());
    EXPECT_EQ(readFileBytes(file), "old");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(names(), std::set<std::string>{"out.txt"});  // no temporary file left beside it
    // Through a symbolic link the same.
    fs::create_symlink(file, dir_ / "link.txt");
    EXPECT_EQ(refusal([&] { writeFileAtomically(dir_ / "link.txt", "new"); }), "文件是只读的，不能覆盖：" + file.string());
    EXPECT_EQ(readFileBytes(file), "old");
    // One write bit is enough (the owner's): the file is replaced.
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
    writeFileAtomically(file, "new");
    EXPECT_EQ(readFileBytes(file), "new");
}

TEST_F(FileTargets, OnlyRegularFilesAreReplaced) {
    // A FIFO, a socket and (where this process may make one) a device node like /dev/null,
    // each named directly and through a symbolic link: refused, the node stays what it was.
    const fs::path fifo = dir_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const fs::path socketPath = dir_ / "socket";
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.string().size(), sizeof(address.sun_path));
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    std::vector<std::pair<fs::path, fs::file_type>> nodes{{fifo, fs::file_type::fifo},
                                                          {socketPath, fs::file_type::socket}};
    const fs::path device = dir_ / "null";
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        nodes.push_back({device, fs::file_type::character});
    else
        std::cout << "no device node: mknod is not permitted here\n";

    for (const auto& [node, type] : nodes) {
        const fs::path link = dir_ / (node.filename().string() + ".xlsx");
        fs::create_symlink(node, link);
        for (const fs::path& target : {node, link}) {
            EXPECT_EQ(refusal([&] { writeFileAtomically(target, "bytes"); }), "不是普通文件，不能写入：" + node.string())
                << target;
            EXPECT_EQ(fs::symlink_status(node).type(), type) << target;
        }
        EXPECT_TRUE(fs::is_symlink(link));
    }
    ::close(sock);
    // Nothing else was made beside them.
    std::set<std::string> expected;
    for (const auto& [node, type] : nodes) {
        expected.insert(node.filename().string());
        expected.insert(node.filename().string() + ".xlsx");
    }
    EXPECT_EQ(names(), expected);
    // A new name through a link is still written: the link's file is made.
    fs::create_symlink(dir_ / "new.txt", dir_ / "to-new.txt");
    writeFileAtomically(dir_ / "to-new.txt", "made");
    EXPECT_EQ(readFileBytes(dir_ / "new.txt"), "made");
}

TEST_F(FileTargets, AReadNeverWaitsOnAFifo) {
    // In a child, so that a read that blocks ends the test as a failure, not a hang.
    const fs::path fifo = dir_ / "data.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    fs::create_symlink(fifo, dir_ / "link.txt");
    for (const fs::path& target : {fifo, dir_ / "link.txt"}) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            const std::string message = refusal([&] { readFileBytes(target); });
            _exit(message == "不是普通文件，不能读取：" + target.string() ? 0 : 1);
        }
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                FAIL() << "the read of " << target << " blocked";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << target;
    }
    // A folder keeps its own message.
    EXPECT_EQ(refusal([&] { readFileBytes(dir_); }), "这是文件夹，不是文件：" + dir_.string() + "（Is a directory）");
}

}  // namespace
