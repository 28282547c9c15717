#include "app/PictureFolder.h"

#include <system_error>

#include "platform/Paths.h"

namespace pluvora::app {

namespace fs = std::filesystem;

void preparePictureFolder(const fs::path& programFolder) noexcept {
    // An installed or read-only program folder is left as it is: its pictures came with it.
    if (!platform::programFolderWritable(programFolder)) return;
    std::error_code ec;
    const fs::path res = programFolder / "res";
    if (fs::exists(res, ec)) return;
    fs::create_directories(res, ec);
    const fs::path staged = programFolder / "update" / "res";
    if (fs::is_directory(staged, ec)) {
        fs::copy(staged, res, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
        // The stage goes only once its pictures are in place; otherwise the next start tries again.
        if (!ec) fs::remove_all(programFolder / "update", ec);
    }
}

}  // namespace pluvora::app
