#include "platform/TempFiles.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

namespace pluvora::platform {
namespace fs = std::filesystem;

bool isOwnTempName(std::string_view name) {
    // In the temporary folder: "<mark>…"; beside a target: ".<name>.<mark>…".
    if (name.substr(0, kTempMark.size()) == kTempMark) return name.size() > kTempMark.size();
    if (name.size() < 2 || name[0] != '.') return false;
    const auto at = name.rfind(kTempMark);
    return at != std::string_view::npos && at > 1 && name[at - 1] == '.' && at + kTempMark.size() < name.size();
}

std::string ownerTag() { return "@" + std::to_string(::getpid()) + "."; }

std::optional<long long> tempNameOwner(std::string_view name) {
    // "…@<pid>.XXXXXX": the six characters mkstemp or mkdtemp chose, the owner before them.
    constexpr std::size_t kRandom = 6;
    if (!isOwnTempName(name) || name.size() < kRandom + 3) return std::nullopt;
    const std::string_view head = name.substr(0, name.size() - kRandom);
    if (head.back() != '.') return std::nullopt;
    const auto at = head.rfind('@');
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view digits = head.substr(at + 1, head.size() - at - 2);
    if (digits.empty() || digits.size() > 9) return std::nullopt;
    long long pid = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        pid = pid * 10 + (c - '0');
    }
    if (pid <= 0) return std::nullopt;
    return pid;
}

fs::file_time_type processStartTime() { return processStartTime(::getpid()).value_or(fs::file_time_type::clock::now()); }

std::optional<fs::file_time_type> processStartTime(long long pid) {
    // /proc/<pid>/stat field 22: start time in clock ticks after boot; /proc/stat "btime":
    // the boot in seconds of the epoch.
    std::ifstream statFile("/proc/" + std::to_string(pid) + "/stat");
    if (!statFile) return std::nullopt;
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    const auto close = stat.rfind(')');  // the program name may hold blanks and brackets
    long long startTicks = -1;
    if (close != std::string::npos) {
        std::istringstream fields(stat.substr(close + 2));
        std::string field;
        // Fields after the name begin with field 3 (state); field 22 is the 20th of them.
        for (int i = 3; i <= 22 && (fields >> field); ++i)
            if (i == 22) startTicks = std::stoll(field);
    }
    long long bootSeconds = -1;
    std::ifstream procStat("/proc/stat");
    for (std::string key; procStat >> key;)
        if (key == "btime") {
            procStat >> bootSeconds;
            break;
        }
    const auto now = fs::file_time_type::clock::now();
    if (startTicks < 0 || bootSeconds < 0) return std::nullopt;
    const long ticks = ::sysconf(_SC_CLK_TCK);
    const auto start = std::chrono::system_clock::time_point(std::chrono::seconds(bootSeconds)) +
                       std::chrono::milliseconds(startTicks * 1000 / (ticks > 0 ? ticks : 100));
    // One second back: the boot time has whole seconds only.
    const auto sinceStart = std::chrono::system_clock::now() - start + std::chrono::seconds(1);
    return now - std::chrono::duration_cast<fs::file_time_type::duration>(sinceStart);
}

namespace {

// Whether the name's owner may still be writing it: the process is alive and started
// before the entry was last changed (a later process under a reused number is another).
bool ownerRunning(long long pid, fs::file_time_type changed) {
    if (pid == ::getpid()) return true;
    if (pid > std::numeric_limits<pid_t>::max()) return false;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) return false;
    const auto started = processStartTime(pid);
    return !started || *started <= changed;
}

}  // namespace

std::vector<fs::path> removeStaleTempFiles(const std::vector<fs::path>& folders, fs::file_time_type before) {
    std::vector<fs::path> places = folders;
    std::error_code ec;
    if (const fs::path temp = fs::temp_directory_path(ec); !ec) places.insert(places.begin(), temp);
    std::vector<fs::path> removed;
    for (const fs::path& folder : places) {
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const fs::path p = it->path();
            if (!isOwnTempName(p.filename().string())) continue;
            // The entry itself, never what a link names.
            const auto status = fs::symlink_status(p, ec);
            if (ec || fs::is_symlink(status)) continue;
            struct stat st {};
            if (::lstat(p.c_str(), &st) != 0) continue;
            const auto changed = fs::last_write_time(p, ec);
            if (ec) continue;
            // A name that carries its owner's process: kept while the owner runs, removed
            // once it is gone, whatever its age. Other names: only those older than `before`.
            if (const auto owner = tempNameOwner(p.filename().string())) {
                if (ownerRunning(*owner, changed)) continue;
            } else if (changed >= before) {
                continue;
            }
            // Only the user's own entries (the temporary folder is shared).
            if (st.st_uid != ::getuid()) continue;
            std::error_code removeError;
            if (fs::is_directory(status) ? fs::remove_all(p, removeError) != static_cast<std::uintmax_t>(-1)
                                         : fs::remove(p, removeError)) {
                if (!removeError) removed.push_back(p);
            }
        }
        ec.clear();
    }
    return removed;
}

std::vector<fs::path> removeStaleTempFiles(const std::vector<fs::path>& folders) {
    return removeStaleTempFiles(folders, processStartTime());
}

}  // namespace pluvora::platform
