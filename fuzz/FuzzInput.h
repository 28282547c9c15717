// Helpers shared by the fuzz targets.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace fuzz {

inline std::string_view bytes(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A folder of this process for readers that take a file name (in memory when /dev/shm exists).
inline const std::filesystem::path& scratchFolder() {
    static const std::filesystem::path folder = [] {
        std::filesystem::path base = std::filesystem::exists("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                                          : std::filesystem::temp_directory_path();
        auto f = base / ("pluvora-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(f);
        return f;
    }();
    return folder;
}

inline void writeFile(const std::filesystem::path& path, std::string_view content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

// Splits the input at the first n-1 newlines into n parts (missing parts are empty).
template <std::size_t N>
std::array<std::string, N> splitParts(std::string_view in) {
    std::array<std::string, N> parts;
    for (std::size_t i = 0; i < N; ++i) {
        const auto nl = in.find('\n');
        if (i + 1 == N || nl == std::string_view::npos) {
            parts[i] = std::string(in);
            break;
        }
        parts[i] = std::string(in.substr(0, nl));
        in.remove_prefix(nl + 1);
    }
    return parts;
}

}  // namespace fuzz
