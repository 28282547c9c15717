#include "app/HelpPictures.h"

#include "text/Text.h"

namespace pluvora::app {

const std::array<HelpPicture, 9>& helpPictures() {
    static const std::array<HelpPicture, 9> pictures{{
        {1, {426, 309}, "HINT1", "design return periods of roofs and site areas"},
        {2, {385, 231}, "HINT2", "rainfall duration"},
        {3, {409, 55}, "HINT3", "flow correction factor k"},
        {4, {370, 141}, "HINT4", "catchment area"},
        {5, {395, 272}, "HINT5", "runoff coefficients"},
        {6, {362, 39}, "HINT6", "number of pipes"},
        {7, {446, 517}, "HINT7", "minimum diameters and slopes"},
        {8, {409, 192}, "HINT8", "pipe materials"},
        {9, {384, 275}, "HINT9", "side slope of a trapezoidal channel"},
    }};
    return pictures;
}

const HelpPicture* helpPicture(int tag) {
    if (tag < 1 || tag > static_cast<int>(helpPictures().size())) return nullptr;
    return &helpPictures()[static_cast<std::size_t>(tag - 1)];
}

int helpPictureTag(std::string_view name) {
    struct Entry {
        std::string_view button;
        int tag;
    };
    static constexpr Entry entries[] = {
        {"btn_RepeatYear", 1},       {"btn_StormTime", 2},        {"btn_FlowK", 3},
        {"btn_FlowArea", 4},         {"btn_RunoffCoefficient", 5}, {"btn_CalcAreaNum", 6},
        {"btn_HengGuanPoDu", 7},     {"btn_XuanDiaoGuanPoDu", 7}, {"btn_Pipe", 8},
        {"btn_BianPoXiShu", 9},
    };
    for (const Entry& e : entries)
        if (e.button == name) return e.tag;
    return 0;
}

std::string helpWindowTitle(std::string_view caption) {
    std::size_t characters = 0;
    for (std::size_t pos = 0; pos < caption.size(); ++characters) text::NextCodePoint(caption, pos);
    if (characters == 0) return {};
    return std::string(caption.substr(0, text::SkipCharacters(caption, characters - 1)));
}

PixelPoint centredOver(PixelPoint mainTopLeft, PixelSize mainSize, PixelSize size) {
    return {mainTopLeft.x + (mainSize.width - size.width) / 2, mainTopLeft.y + (mainSize.height - size.height) / 2};
}

AboutLines aboutLines(std::string_view version, std::string_view formulaTotal, std::string_view lastUpdate) {
    return {"版本：Ver" + std::string(version), "公式总数：" + std::string(formulaTotal),
            "最后更新：" + std::string(lastUpdate)};
}

}  // namespace pluvora::app
