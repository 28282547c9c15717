#include "app/AreaIllustration.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <system_error>

namespace pluvora::app {

namespace fs = std::filesystem;

std::vector<fs::path> areaPictureCandidates(const fs::path& pictureFolder, std::string_view province,
                                            std::string_view city) {
    std::vector<fs::path> names;
    if (province.empty()) return names;
    const std::string provinceName(province);
    const std::string cityName = provinceName + "-" + std::string(city);
    for (std::string_view ext : kAreaPictureExtensions) {
        names.push_back(pictureFolder / (provinceName + std::string(ext)));
        names.push_back(pictureFolder / (cityName + std::string(ext)));
    }
    return names;
}

std::optional<fs::path> findAreaPicture(const fs::path& pictureFolder, std::string_view province, std::string_view city) {
    for (const fs::path& candidate : areaPictureCandidates(pictureFolder, province, city)) {
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec)) return candidate;
    }
    return std::nullopt;
}

int scaledByDpi(int pixels, double dpi) { return static_cast<int>(std::lround(pixels * dpi / 96.0)); }

PixelSize normalIllustrationSize(double dpi) { return {scaledByDpi(300, dpi), scaledByDpi(350, dpi)}; }

PixelSize toggledIllustrationSize(int clientWidth, PixelSize picture, double dpi) {
    const PixelSize full{scaledByDpi(picture.width, dpi), scaledByDpi(picture.height, dpi)};
    return clientWidth == full.width ? normalIllustrationSize(dpi) : full;
}

PixelPoint illustrationPosition(int mainLeft, int mainTop, int mainWidth) { return {mainLeft + mainWidth, mainTop}; }

namespace {
PixelSize fitInto(PixelSize size, int maxWidth, int maxHeight) {
    if (size.width <= 0 || size.height <= 0) return size;
    double scale = 1.0;
    if (maxWidth > 0 && size.width > maxWidth) scale = std::min(scale, double(maxWidth) / size.width);
    if (maxHeight > 0 && size.height > maxHeight) scale = std::min(scale, double(maxHeight) / size.height);
    if (scale >= 1.0) return size;
    return {std::max(1, int(size.width * scale)), std::max(1, int(size.height * scale))};
}
}  // namespace

PixelSize openingIllustrationSize(PixelSize picture, int mainHeight, int screenHeight, double dpi) {
    const PixelSize normal = normalIllustrationSize(dpi);
    if (picture.width <= 0 || picture.height <= 0) return normal;
    const int height = std::max(normal.height, mainHeight);
    PixelSize size{std::max(1, int(std::lround(double(height) * picture.width / picture.height))), height};
    return fitInto(size, 0, screenHeight);
}

PixelSize fullIllustrationSize(PixelSize picture, PixelSize screen, double dpi) {
    const PixelSize full{scaledByDpi(picture.width, dpi), scaledByDpi(picture.height, dpi)};
    return fitInto(full, screen.width, screen.height);
}

PixelRect placeIllustration(PixelRect main, PixelRect screen, PixelSize size, bool shrinkToRoom, double dpi) {
    size = fitInto(size, screen.width, screen.height);
    const int mainRight = main.x + main.width;
    const int screenRight = screen.x + screen.width;
    const int roomRight = screenRight - mainRight;
    const int roomLeft = main.x - screen.x;
    int x = 0;
    if (roomRight >= size.width) {
        x = mainRight;
    } else if (roomLeft >= size.width) {
        x = main.x - size.width;
    } else {
        const bool right = roomRight >= roomLeft;
        const int room = right ? roomRight : roomLeft;
        if (shrinkToRoom && room >= scaledByDpi(kNarrowestIllustration, dpi)) size = fitInto(size, room, 0);
        if (right)
            x = size.width <= room ? mainRight : screenRight - size.width;
        else
            x = size.width <= room ? main.x - size.width : screen.x;
    }
    const int y = std::clamp(main.y, screen.y, std::max(screen.y, screen.y + screen.height - size.height));
    return {x, y, size.width, size.height};
}

}  // namespace pluvora::app
