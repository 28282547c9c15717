#include "platform/Paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace pluvora::platform {

namespace fs = std::filesystem;

fs::path executableFolder() {
    std::error_code ec;
    auto exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return fs::current_path();
    return exe.parent_path();
}

fs::path programFolderFor(const fs::path& executableFolder) {
    std::error_code ec;
    if (executableFolder.filename() == "bin") {
        const fs::path shared = executableFolder.parent_path() / "share" / "pluvora";
        if (fs::is_regular_file(shared / kInstalledMarkerName, ec)) return shared;
    }
    return executableFolder;
}

fs::path programFolder() { return programFolderFor(executableFolder()); }

fs::path xdgBaseFolder(const char* variable, const fs::path& underHome) {
    if (const char* xdg = std::getenv(variable); xdg && *xdg == '/') return xdg;
    fs::path home;
    if (const char* h = std::getenv("HOME"); h && *h) {
        home = h;
    } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
        home = pw->pw_dir;
    } else {
        home = fs::temp_directory_path();
    }
    return home / underHome;
}

fs::path userDataFolder() { return xdgBaseFolder("XDG_DATA_HOME", fs::path(".local") / "share") / "pluvora"; }

bool programFolderWritable(const fs::path& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return true;
    std::error_code ec;
    if (fs::exists(folder / kInstalledMarkerName, ec)) return false;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
    return ::access(folder.c_str(), W_OK) == 0;
}

UserFileLocation locateUserFile(const fs::path& programFolder, const fs::path& name) {
    return locateUserFile(programFolder, name, userDataFolder(), programFolderWritable(programFolder));
}

UserFileLocation locateUserFile(const fs::path& programFolder, const fs::path& name, const fs::path& userData,
                                bool programFolderIsWritable) {
    const fs::path beside = programFolder / name;
    if (programFolderIsWritable) return {beside, beside, false};
    const fs::path own = userData / name;
    std::error_code ec;
    if (!fs::exists(own, ec) && fs::exists(beside, ec)) return {beside, own, true};
    return {own, own, true};
}

fs::path prepareUserFileForWriting(const fs::path& programFolder, const fs::path& name) {
    const auto where = locateUserFile(programFolder, name);
    if (where.inUserDataFolder) fs::create_directories(where.write.parent_path());
    if (where.read != where.write) fs::copy_file(where.read, where.write, fs::copy_options::skip_existing);
    return where.write;
}

}  // namespace pluvora::platform
