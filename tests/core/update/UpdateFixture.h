// Pieces shared by the update tests: zip archives made with libzip, a program folder on a
// temporary folder, and a listing of every file in it (path, kind, mode, content hash) to
// show that a refused update changes nothing.
#pragma once

#include <zip.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/UpdateInstall.h"
#include "platform/FileIo.h"
#include "platform/Signature.h"

namespace updatetest {
namespace fs = std::filesystem;

struct ZipItem {
    std::string name;
    std::string bytes;
    bool symlink = false;  // stored with the Unix attributes of a symbolic link
    bool folder = false;   // a folder entry ("res/"), as `zip -r` writes it
};

inline std::string makeZip(const std::vector<ZipItem>& items) {
    const fs::path tmp = pluvora::platform::createUniqueTempFile("zip");
    int code = 0;
    zip_t* za = zip_open(tmp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za) throw std::runtime_error("zip_open");
    for (const ZipItem& item : items) {
        if (item.folder) {
            if (zip_dir_add(za, item.name.c_str(), ZIP_FL_ENC_UTF_8) < 0) throw std::runtime_error("zip_dir_add");
            continue;
        }
        zip_source_t* src = zip_source_buffer(za, item.bytes.data(), item.bytes.size(), 0);
        const zip_int64_t idx = zip_file_add(za, item.name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (idx < 0) throw std::runtime_error("zip_file_add " + item.name);
        if (item.symlink)
            zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(idx), 0, ZIP_OPSYS_UNIX, 0120777u << 16);
    }
    if (zip_close(za) < 0) throw std::runtime_error("zip_close");
    std::string bytes = pluvora::platform::readFileBytes(tmp);
    fs::remove(tmp);
    return bytes;
}

inline void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A temporary folder that goes with the test; "program" inside it is the program folder,
// so that a file escaping it lands beside it in the same temporary folder.
struct Sandbox {
    fs::path root = pluvora::platform::createUniqueTempFolder("update-test");
    fs::path program = root / "program";
    Sandbox() { fs::create_directories(program); }
    ~Sandbox() {
        std::error_code ec;
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root, ec);
    }
};

// Path -> kind, mode and content hash of every entry under folder, except those under
// skip (a folder relative to it).
inline std::map<std::string, std::string> listing(const fs::path& folder, const std::string& skip = "") {
    std::map<std::string, std::string> out;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        const std::string rel = fs::relative(it->path(), folder).generic_string();
        if (!skip.empty() && (rel == skip || rel.rfind(skip + "/", 0) == 0)) {
            if (it->is_directory() && !it->is_symlink()) it.disable_recursion_pending();
            continue;
        }
        const auto st = it->symlink_status();
        std::string what = std::to_string(static_cast<int>(st.type())) + ":" +
                           std::to_string(static_cast<unsigned>(st.permissions()));
        if (st.type() == fs::file_type::regular)
            what += ":" + std::to_string(std::hash<std::string>{}(pluvora::platform::readFileBytes(it->path())));
        if (st.type() == fs::file_type::symlink) what += ":" + fs::read_symlink(it->path()).string();
        out[rel] = what;
    }
    return out;
}

// A release: its files, the manifest naming them (version, size, SHA-256, mode) and the
// manifest's signature, as the items of an archive.
struct ReleaseFile {
    std::string path;
    std::string bytes;
    bool executable = false;
};
inline std::string manifestOf(const std::string& version, const std::vector<ReleaseFile>& files) {
    pluvora::app::UpdateManifest m;
    m.versionText = version;
    for (const ReleaseFile& f : files) m.files.push_back({f.path, f.bytes.size(), pluvora::app::sha256Hex(f.bytes), f.executable});
    return pluvora::app::manifestText(m);
}
inline std::vector<ZipItem> releaseItems(const std::string& version, const std::vector<ReleaseFile>& files,
                                         const pluvora::platform::SigningKey& key) {
    const std::string manifest = manifestOf(version, files);
    std::vector<ZipItem> items = {{"update.manifest", manifest}, {"update.manifest.sig", pluvora::platform::signDetached(manifest, key)}};
    for (const ReleaseFile& f : files) items.push_back({f.path, f.bytes});
    return items;
}

}  // namespace updatetest
