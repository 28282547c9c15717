#include "platform/ZipPackage.h"

#include "platform/FileIo.h"
#include "text/Text.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

namespace pluvora::platform {
namespace fs = std::filesystem;
namespace {

std::string zipErrorText(zip_error_t* err) {
    std::string text = zip_error_strerror(err);
    zip_error_fini(err);
    return text;
}

// A name from the package, quoted at a readable length.
std::string shown(const std::string& name) { return text::Excerpt(name); }

bool safeEntryName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos) return false;
    fs::path p(name);
    for (const auto& part : p)
        if (part == "..") return false;
    return true;
}

// Opens a package held in memory; the caller discards it. Throws ZipError.
zip_t* openPackage(std::string_view packageBytes) {
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(packageBytes.data(), packageBytes.size(), 0, &err);
    if (!src) throw ZipError("无法读取压缩包（" + zipErrorText(&err) + "）");
    zip_t* za = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!za) {
        zip_source_free(src);
        throw ZipError("无法读取压缩包（" + zipErrorText(&err) + "）");
    }
    zip_error_fini(&err);
    return za;
}

}  // namespace

std::vector<ZipEntryInfo> listZip(std::string_view packageBytes) {
    zip_t* za = openPackage(packageBytes);
    std::vector<ZipEntryInfo> entries;
    const zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
            zip_discard(za);
            throw ZipError("无法读取压缩包的第" + std::to_string(i + 1) + "项");
        }
        ZipEntryInfo e;
        e.name = st.name;
        e.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        e.directory = !e.name.empty() && e.name.back() == '/';
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(za, static_cast<zip_uint64_t>(i), 0, &opsys, &attributes) == 0 &&
            opsys == ZIP_OPSYS_UNIX)
            e.symlink = ((attributes >> 16) & 0170000) == 0120000;
        entries.push_back(std::move(e));
    }
    zip_discard(za);
    return entries;
}

std::string readZipEntry(std::string_view packageBytes, const std::string& name, std::uint64_t maxBytes) {
    zip_t* za = openPackage(packageBytes);
    zip_file_t* zf = zip_fopen(za, name.c_str(), 0);
    if (!zf) {
        zip_discard(za);
        throw ZipError("压缩包中没有“" + shown(name) + "”");
    }
    std::string out;
    std::vector<char> buf(64 * 1024);
    zip_int64_t n;
    while ((n = zip_fread(zf, buf.data(), buf.size())) > 0) {
        if (out.size() + static_cast<std::uint64_t>(n) > maxBytes) break;
        out.append(buf.data(), static_cast<std::size_t>(n));
    }
    zip_fclose(zf);
    zip_discard(za);
    if (n > 0) throw ZipError("压缩包中的“" + shown(name) + "”大于 " + std::to_string(maxBytes) + " 字节");
    if (n < 0) throw ZipError("无法从压缩包读取“" + shown(name) + "”");
    return out;
}

void unpackZip(std::string_view packageBytes, const fs::path& folder, std::uint64_t maxTotalBytes) {
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(packageBytes.data(), packageBytes.size(), 0, &err);
    if (!src) throw ZipError("无法读取压缩包（" + zipErrorText(&err) + "）");
    zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &err);
    if (!za) {
        zip_source_free(src);
        throw ZipError("无法读取压缩包（" + zipErrorText(&err) + "）");
    }
    zip_error_fini(&err);
    auto fail = [&](const std::string& what) {
        zip_discard(za);
        throw ZipError(what);
    };
    zip_int64_t count = zip_get_num_entries(za, 0);
    std::vector<char> buf(64 * 1024);
    std::uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* rawName = zip_get_name(za, static_cast<zip_uint64_t>(i), 0);
        std::string name = rawName ? rawName : "";
        if (!safeEntryName(name)) fail("压缩包中的路径“" + shown(name) + "”不在解压的文件夹内");
        fs::path out = folder / fs::path(name);
        if (name.back() == '/') {
            fs::create_directories(out);
            continue;
        }
        fs::create_directories(out.parent_path());
        zip_file_t* zf = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        if (!zf) fail("无法从压缩包读取“" + shown(name) + "”");
        std::ofstream f(out, std::ios::binary | std::ios::trunc);
        zip_int64_t n;
        while ((n = zip_fread(zf, buf.data(), buf.size())) > 0) {
            total += static_cast<std::uint64_t>(n);
            if (total > maxTotalBytes) break;
            f.write(buf.data(), n);
        }
        zip_fclose(zf);
        if (n > 0) fail("压缩包解压后大于 " + std::to_string(maxTotalBytes) + " 字节");
        if (n < 0) fail("无法解压“" + shown(name) + "”");
        // A file that cannot be written (a full disk) is a file error, with the system's reason.
        int code = f ? 0 : errno;
        f.close();
        if (!f) {
            if (code == 0) code = errno;
            zip_discard(za);
            throw FileError("无法写入文件", out, code);
        }
    }
    zip_discard(za);
}

void packFolder(const fs::path& folder, const fs::path& zipPath) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) names.push_back(fs::relative(entry.path(), folder).generic_string());
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        bool ca = a == "[Content_Types].xml", cb = b == "[Content_Types].xml";
        if (ca != cb) return ca;
        return a < b;
    });

    int code = 0;
    zip_t* za = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za) {
        zip_error_t err;
        zip_error_init_with_code(&err, code);
        throw ZipError("无法创建压缩包：" + zipPath.string() + "（" + zipErrorText(&err) + "）");
    }
    auto fail = [&](const std::string& what) {
        std::string text = what + "（" + zip_strerror(za) + "）";
        zip_discard(za);
        std::error_code ec;
        fs::remove(zipPath, ec);
        throw ZipError(text);
    };
    for (const std::string& name : names) {
        zip_source_t* src = zip_source_file(za, (folder / name).c_str(), 0, -1);
        if (!src) fail("无法把“" + shown(name) + "”放入压缩包");
        zip_int64_t idx = zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (idx < 0) {
            zip_source_free(src);
            fail("无法把“" + shown(name) + "”放入压缩包");
        }
        if (zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE, 6) < 0) fail("无法压缩“" + shown(name) + "”");
    }
    if (zip_close(za) < 0) fail("无法写入压缩包：" + zipPath.string());
}

}  // namespace pluvora::platform
