// The help pictures behind the caption buttons of the input rows, and the About box's
// lines. A caption button carries the tag of its picture; the help window takes the
// picture's size, the caption without its closing colon as its title, and sits centred
// over the main window.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "app/AreaIllustration.h"

namespace pluvora::app {

struct HelpPicture {
    int tag;                  // 1..9
    PixelSize size;           // the picture's size in pixels
    std::string_view resource;  // name of the embedded picture ("HINT1" ...)
    std::string_view topic;   // what it explains, for the reader of the code and the manual
};

// The nine pictures, by tag.
const std::array<HelpPicture, 9>& helpPictures();
// The picture with this tag; nullptr for a tag outside 1..9.
const HelpPicture* helpPicture(int tag);
// The tag of the caption button with this control name ("btn_RepeatYear" → 1); 0 for a
// button without a help picture.
int helpPictureTag(std::string_view captionButtonName);
// The help window's title: the caption without its last character (the closing "：").
std::string helpWindowTitle(std::string_view caption);
// Top-left corner of a window of `size` centred over the main window (whole-number halves).
PixelPoint centredOver(PixelPoint mainTopLeft, PixelSize mainSize, PixelSize size);

// The three lines of the About box under the product's name.
struct AboutLines {
    std::string version;     // "版本：Ver2.16"
    std::string total;       // "公式总数：1050"
    std::string lastUpdate;  // "最后更新：2018-10-11"
};
AboutLines aboutLines(std::string_view version, std::string_view formulaTotal, std::string_view lastUpdate);

}  // namespace pluvora::app
