// The area illustration beside the main window: which picture of the picture folder shows
// where a province's or city's formulas apply, its window's sizes and where it sits.
//
// Pictures are named after the province ("北京.jpg") or after province and city joined by
// "-" ("山西-孝义.png"). For each extension in the order .jpg, .png, .gif, .bmp the
// province's picture is tried before the city's, so a province picture stands for every
// city of the province and a JPEG wins over a PNG of the same name.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace pluvora::app {

inline constexpr std::array<std::string_view, 4> kAreaPictureExtensions{".jpg", ".png", ".gif", ".bmp"};

// Every file name tried for province and city, in the order of the search; none when the
// province is empty.
std::vector<std::filesystem::path> areaPictureCandidates(const std::filesystem::path& pictureFolder,
                                                         std::string_view province, std::string_view city);
// The first candidate that exists as a file; nullopt when there is none.
std::optional<std::filesystem::path> findAreaPicture(const std::filesystem::path& pictureFolder,
                                                     std::string_view province, std::string_view city);

struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};
struct PixelPoint {
    int x = 0;
    int y = 0;
    bool operator==(const PixelPoint&) const = default;
};

// A length at 96 dots per inch on a screen of `dpi` dots per inch (rounded as the desktop
// rounds: to the nearest, halves away from zero).
int scaledByDpi(int pixels, double dpi);
// The illustration's normal client size: 300 × 350 at 96 dots per inch.
PixelSize normalIllustrationSize(double dpi);
// The client size after a double click: back to the normal size when the window is as
// wide as the picture (scaled), otherwise the picture's size (scaled).
PixelSize toggledIllustrationSize(int clientWidth, PixelSize picture, double dpi);
// The illustration's top-left corner: at the main window's right edge, level with its top.
PixelPoint illustrationPosition(int mainLeft, int mainTop, int mainWidth);

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PixelRect&) const = default;
};

// The narrowest illustration still worth showing beside the main window (at 96 dots per
// inch); with less room on both sides it overlaps the main window instead.
inline constexpr int kNarrowestIllustration = 200;

// The illustration's size when it opens: the picture with its proportions, as tall as the
// main window (at least the normal size's height), never wider than the picture's own
// size allows nor taller than the screen (screenHeight).
PixelSize openingIllustrationSize(PixelSize picture, int mainHeight, int screenHeight, double dpi);
// The picture's own size (scaled), shrunk with its proportions to fit the screen.
PixelSize fullIllustrationSize(PixelSize picture, PixelSize screen, double dpi);
// Where the illustration goes beside the main window's frame `main` on the screen's
// available rectangle `screen`, and its size: right of the main window when there is room,
// else left of it; with too little room on both sides, on the side with more room, made
// narrower (proportions kept) when shrinkToRoom and the room is at least
// kNarrowestIllustration, otherwise at that side's screen edge over the main window. Level
// with the main window's top, moved up as far as needed to stay on the screen; never
// larger than the screen.
PixelRect placeIllustration(PixelRect main, PixelRect screen, PixelSize size, bool shrinkToRoom, double dpi);

}  // namespace pluvora::app
