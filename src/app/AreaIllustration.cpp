#include "app/AreaIllustration.h"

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

}  // namespace pluvora::app
