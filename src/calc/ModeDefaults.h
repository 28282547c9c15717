// The four calculation modes and what each of them gives the input area: which edits
// exist, their captions (the error texts of the input checks are made from them), the
// texts a mode change writes into the edits, and which material it selects.
//
// Modes: 1 屋面单斗重力流 (one roof drain, gravity flow), 2 屋面多斗重力流 (several roof
// drains), 3 室外估算 (outdoor estimate), 4 室外详算 (detailed outdoor calculation).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pluvora::calc {

enum class CalcMode : int { RoofSingle = 1, RoofMulti = 2, OutdoorEstimate = 3, OutdoorDetailed = 4 };

// The eleven input edits of the main window, in the window's order.
enum class InputField : int {
    RepeatYear,         // EditRepeatYear, P (years)
    StormTime,          // EditStormTime, t (min); t1 in mode 4
    FlowArea,           // EditFlowArea, F (m²)
    RunoffCoefficient,  // EditRunoffCoefficient, ψ
    PipeNum,            // EditPipeNum, n
    HengGuanPoDu,       // EditHengGuanPoDu, discharge / outdoor pipe or channel slope (‰)
    XuanDiaoGuanPoDu,   // EditXuanDiaoGuanPoDu, hanging-pipe slope (‰)
    FlowK,              // EditFlowK, k
    GouKuan,            // EditGouKuan, channel bottom width B (m)
    GouCuCaoXiShu,      // EditGouCuCaoXiShu, channel roughness n
    BianPoXiShu,        // EditBianPoXiShu, channel side slope m
};
inline constexpr std::size_t kInputFieldCount = 11;

// The texts of the eleven edits, as typed.
struct InputTexts {
    std::array<std::string, kInputFieldCount> text;
    std::string& operator[](InputField f) { return text[static_cast<std::size_t>(f)]; }
    const std::string& operator[](InputField f) const { return text[static_cast<std::size_t>(f)]; }
};

// One input row of the main window, everything the program knows about it in one place:
// the window's control names, the caption, the name in the input check, the key in the
// settings file, the command-line option and the texts the row starts with.
struct InputRow {
    InputField field;
    const char* editName;    // the edit's control name, "EditRepeatYear"
    const char* buttonName;  // the caption button's control name, "btn_RepeatYear"
    // The caption in the roof modes with a pipe (fieldCaption gives the other modes').
    const char* caption;
    // The name in the input check's error text; nullptr: made from the caption.
    const char* checkName;
    // The key in the settings file's LASTDATA section; nullptr: the text is not kept.
    const char* settingsKey;
    // A stored text that is blank after trimming leaves the row at its mode's text; when
    // false a stored text always replaces the row's text, even an empty one.
    bool blankStoredTextKeepsRow;
    const char* cliOption;  // the option of `pluvora-cli calc`, without "--"
    // The text of a freshly created window; also the settings file's default for the key.
    const char* initialText;
    // The text a change to modes 1..4 writes; nullptr: that mode leaves the row as it is.
    std::array<const char*, 4> modeText;
};

// The eleven rows in the window's order (the order of InputField).
const std::array<InputRow, kInputFieldCount>& inputRows();
const InputRow& inputRow(InputField field);

// "屋面单斗重力流", "屋面多斗重力流", "室外估算", "室外详算".
const char* modeCaption(CalcMode mode);
// Mode from its number 1..4; nullopt otherwise.
std::optional<CalcMode> modeFromNumber(int number);
// Control name of an edit ("EditRepeatYear", …).
const char* editName(InputField field);
// The input row whose command-line option is `option`; nullptr when there is none.
const InputRow* inputRowForCliOption(std::string_view option);

// The text a change to `mode` writes into `field`; nullopt when the mode leaves the edit
// as it is (EditFlowArea and EditBianPoXiShu always keep theirs).
std::optional<std::string> modeDefaultText(CalcMode mode, InputField field);
// Applies a mode change to the edits' texts.
void applyModeDefaults(CalcMode mode, InputTexts& texts);
// The edits' texts of a freshly created window (before any mode change): the channel
// width "0.40", roughness "0.013" and side slope "2.0"; everything else empty.
InputTexts initialInputTexts();
// The edits' texts of a fresh window switched to `mode`.
InputTexts defaultInputTexts(CalcMode mode);

// Index of the material a change to `mode` selects (3 in the roof modes, 7 in the outdoor
// modes); nullopt when the list is too short to have that entry.
std::optional<std::size_t> modeMaterialIndex(CalcMode mode, std::size_t listSize);
// Adds or removes the channel entries "矩形明沟" and "梯形明沟" at the end of the material
// list as a change to `mode` does: the roof modes remove the last two entries when the last
// is "梯形明沟"; the outdoor modes append both when the last entry is not "梯形明沟".
void adjustChannelEntries(CalcMode mode, std::vector<std::string>& materials);

// Whether `field` is shown for this mode and material.
bool fieldShown(CalcMode mode, const std::string& material, InputField field);
// The caption of the field's caption button, ending in "：" (e.g. "坡度(‰)：" in mode 3
// with a pipe, "明沟坡度(‰)：" with a channel, "地面集水t1(分钟)：" for t in mode 4).
std::string fieldCaption(CalcMode mode, const std::string& material, InputField field);
// The caption of the material selector's button: "管道材质：", in mode 4 "默认管道材质：".
std::string materialCaption(CalcMode mode);
// The name the input check uses in its error text: the caption without its last character
// in square brackets for t and the slope, fixed names such as "[重现期P]" for the others.
std::string fieldCheckName(CalcMode mode, const std::string& material, InputField field);

}  // namespace pluvora::calc
