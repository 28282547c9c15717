#include "tools/PipeInfoEdit.h"

#include "platform/IniFile.h"
#include "text/Number.h"
#include "text/Text.h"

namespace pluvora::tools {

int pipeTypeIndex(const std::string& type) {
    for (std::size_t i = 0; i < kPipeTypes.size(); ++i)
        if (text::EqualsIgnoreAsciiCase(type, kPipeTypes[i])) return static_cast<int>(i);
    return 0;
}

PipeInfoForm pipeInfoFromTexts(const calc::MaterialTexts& material) {
    PipeInfoForm f;
    f.prefix = material.prefix;
    f.crudeRadio = material.crudeRadio;
    f.pipeType = material.pipeType;
    const auto nominal = calc::splitList(material.diamter);
    const auto inner = calc::splitList(material.innerDiamter);
    for (std::size_t i = 0; i < nominal.size(); ++i)
        f.rows.push_back({nominal[i], i < inner.size() ? inner[i] : std::string()});
    return f;
}

void addRow(std::vector<PipeInfoRow>& rows, int& current) {
    rows.push_back({});
    current = static_cast<int>(rows.size()) - 1;
}

std::string deleteQuestion(const PipeInfoRow& row) {
    return "确定删除[直径-" + row.diameter + " 计算内径-" + row.inner + "]吗？";
}

namespace {
bool validRow(const std::vector<PipeInfoRow>& rows, int current) {
    return current >= 0 && current < static_cast<int>(rows.size());
}
}  // namespace

bool deleteRow(std::vector<PipeInfoRow>& rows, int& current) {
    if (!validRow(rows, current)) return false;
    rows.erase(rows.begin() + current);
    if (current >= static_cast<int>(rows.size())) current = static_cast<int>(rows.size()) - 1;
    return true;
}

bool moveRowUp(std::vector<PipeInfoRow>& rows, int& current) {
    if (!validRow(rows, current) || current == 0) return false;
    std::swap(rows[current], rows[current - 1]);
    --current;
    return true;
}

bool moveRowDown(std::vector<PipeInfoRow>& rows, int& current) {
    if (!validRow(rows, current) || current + 1 >= static_cast<int>(rows.size())) return false;
    std::swap(rows[current], rows[current + 1]);
    ++current;
    return true;
}

namespace {
// A diameter or roughness the searches can use: a number greater than 0.
bool usable(const std::string& entry) {
    const auto v = text::tryTextToFloat(entry);
    return v && *v > 0;
}
}  // namespace

std::vector<std::string> unusableEntries(const PipeInfoForm& form) {
    std::vector<std::string> out;
    if (form.rows.empty()) out.push_back("没有管径：这种管材将无法计算。");
    for (std::size_t i = 0; i < form.rows.size(); ++i) {
        const PipeInfoRow& row = form.rows[i];
        const bool diameterBad = !usable(row.diameter);
        if (!diameterBad && usable(row.inner)) continue;
        const std::string& entry = diameterBad ? row.diameter : row.inner;
        std::string line = "第" + std::to_string(i + 1) + "行的" + (diameterBad ? "管径" : "计算内径") + "\"" + entry +
                           "\"不是大于0的数值：";
        if (text::tryTextToFloat(entry))
            line += "这一行在计算中无法使用。";  // a number the searches pass over
        else if (i == 0)
            line += "这种管材将无法计算。";  // the searches stop at the first entry
        else
            line += "计算只会用到它前面的" + std::to_string(i) + "个管径。";
        out.push_back(line);
        break;
    }
    if (!usable(form.crudeRadio))
        out.push_back("粗糙系数n\"" + form.crudeRadio + "\"不是大于0的数值：这种管材将无法计算。");
    return out;
}

std::string unusableEntriesQuestion(const std::vector<std::string>& findings) {
    std::string s;
    for (const auto& line : findings) s += line + "\n";
    return s + "仍然保存吗？";
}

namespace {
std::string joinColumn(const std::vector<PipeInfoRow>& rows, std::string PipeInfoRow::*column) {
    std::string s;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i) s += '|';
        s += rows[i].*column;
    }
    return s;
}
}  // namespace

void savePipeInfo(const std::filesystem::path& customFile, const std::string& name, const PipeInfoForm& form) {
    platform::IniFile ini(customFile);
    ini.writeString(name, "Diamter", joinColumn(form.rows, &PipeInfoRow::diameter));
    ini.writeString(name, "InnerDiamter", joinColumn(form.rows, &PipeInfoRow::inner));
    ini.writeString(name, "Prefix", form.prefix);
    ini.writeString(name, "CrudeRadio", form.crudeRadio);
    ini.writeString(name, "PipeType", form.pipeType);
    ini.save();
}

}  // namespace pluvora::tools
