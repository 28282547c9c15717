// The documents the build makes beside the program: the area illustrations in res/ and the
// user manual, read back as the program and a PDF reader see them.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/AreaIllustration.h"

namespace fs = std::filesystem;

namespace {

const fs::path kBuild = PLUVORA_BINARY_DIR;
const fs::path kSource = PLUVORA_SOURCE_DIR;

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Width and height of a PNG file (zero when it is none).
std::pair<int, int> pngSize(const fs::path& p) {
    const std::string b = readAll(p);
    if (b.size() < 24 || b.compare(1, 3, "PNG") != 0 || b.compare(12, 4, "IHDR") != 0) return {0, 0};
    auto be32 = [&](std::size_t at) {
        return static_cast<int>((std::uint32_t(std::uint8_t(b[at])) << 24) | (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
                                (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint32_t(std::uint8_t(b[at + 3])));
    };
    return {be32(16), be32(20)};
}

// "province-city" of every visible formula row of the shipped data.
std::set<std::string> visibleCities() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(kSource / "resources/data/storm")) {
        std::ifstream in(entry.path());
        std::string line;
        std::vector<std::string> header;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            std::vector<std::string> cells;
            std::size_t start = 0;
            for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
                cells.push_back(line.substr(start, tab - start));
            cells.push_back(line.substr(start));
            if (header.empty()) {
                for (auto& c : cells) header.push_back(c.substr(0, c.find(':')));
                continue;
            }
            std::string province, city, hide;
            for (std::size_t i = 0; i < header.size() && i < cells.size(); ++i) {
                if (header[i] == "province") province = cells[i];
                if (header[i] == "city") city = cells[i];
                if (header[i] == "hide") hide = cells[i];
            }
            if (hide.empty()) names.insert(province + "-" + city);
        }
    }
    return names;
}

std::string run(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return out;
    std::array<char, 512> buf{};
    while (fgets(buf.data(), buf.size(), pipe.get())) out += buf.data();
    return out;
}

}  // namespace

TEST(AreaPictures, ZonedCitiesHaveTheirPictureAndOthersNone) {
    const fs::path res = kBuild / "res";
    struct Case {
        const char* province;
        const char* city;
        bool picture;
    };
    // Cities whose formulas are published per zone, basin or district, and cities with a
    // formula for the whole city.
    const Case cases[] = {
        {"北京", "北京", true},          {"北京", "北京(I区)", true},      {"天津", "滨海新区", true},
        {"天津", "蓟州(山区)", true},     {"广东", "深圳(中部)", true},     {"广东", "深圳(深汕)", true},
        {"广东", "广州(黄埔)", true},     {"重庆", "北碚(嘉陵江以北)", true}, {"四川", "成都(第3分区)", true},
        {"辽宁", "沈阳(苏家屯)", true},   {"湖北", "武汉", false},          {"河北", "石家庄", false},
        {"上海", "上海", false},
    };
    for (const Case& c : cases) {
        const auto found = pluvora::app::findAreaPicture(res, c.province, c.city);
        EXPECT_EQ(found.has_value(), c.picture) << c.province << "-" << c.city;
        if (!found) continue;
        // A city's own picture, never one for the whole province.
        EXPECT_EQ(found->filename().string(), std::string(c.province) + "-" + c.city + ".png");
        const auto [w, h] = pngSize(*found);
        EXPECT_EQ(w, 600) << found->string();
        EXPECT_GT(h, 120) << found->string();
    }
}

TEST(AreaPictures, EveryPictureBelongsToAListedCity) {
    const std::set<std::string> cities = visibleCities();
    const std::string stamp = readAll(kBuild / "generated/areapics.stamp");
    ASSERT_FALSE(stamp.empty());
    int count = 0;
    for (std::size_t start = 0, end; (end = stamp.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string file = stamp.substr(start, end - start);
        ASSERT_GE(file.size(), 4u);
        EXPECT_TRUE(cities.count(file.substr(0, file.size() - 4))) << file;
        EXPECT_GT(pngSize(kBuild / "res" / file).first, 0) << file;
        ++count;
    }
    EXPECT_GT(count, 0);
}

TEST(Manual, IsAPdfAReaderOpensWithItsPages) {
    const fs::path pdf = kBuild / "软件说明书.pdf";
    ASSERT_TRUE(fs::is_regular_file(pdf));
    EXPECT_GT(fs::file_size(pdf), 100'000u);  // the screenshots are in it
    const std::string info = run("pdfinfo '" + pdf.string() + "' 2>&1");
    std::smatch pages;
    ASSERT_TRUE(std::regex_search(info, pages, std::regex("Pages:\\s+(\\d+)"))) << info;
    EXPECT_GE(std::stoi(pages[1]), 6);
    EXPECT_NE(info.find("Pluvora"), std::string::npos) << info;
    // The text is real text (a font embedded), not a picture of it.
    const std::string text = run("pdftotext -l 3 '" + pdf.string() + "' - 2>/dev/null");
    EXPECT_NE(text.find("计算书"), std::string::npos) << text.substr(0, 400);
}
