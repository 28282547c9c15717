#include "calc/PipeCatalogue.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <system_error>

#include "database/FormulaDatabase.h"
#include "platform/IniFile.h"

namespace pluvora::calc {
namespace fs = std::filesystem;
namespace {

bool sameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
               return up(x) == up(y);
           });
}

std::string trimBlanks(const std::string& s) {
    std::size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// A decimal number with "." (blanks around allowed); nothing when it is none.
std::optional<double> toNumber(const std::string& text) {
    std::string t = trimBlanks(text);
    if (t.empty()) return std::nullopt;
    const char* first = t.data();
    if (*first == '+') ++first;
    double v = 0;
    auto [ptr, ec] = std::from_chars(first, t.data() + t.size(), v);
    if (ec != std::errc() || ptr != t.data() + t.size()) return std::nullopt;
    return v;
}

std::vector<double> toNumbers(const std::string& material, const std::string& list) {
    std::vector<double> out;
    for (const auto& entry : splitList(list)) {
        auto v = toNumber(entry);
        if (!v) throw std::runtime_error("管材[" + material + "]的管径\"" + entry + "\"不是有效的数值！");
        out.push_back(*v);
    }
    return out;
}

}  // namespace

std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> out;
    if (text.empty()) return out;
    std::size_t start = 0;
    while (true) {
        std::size_t bar = text.find('|', start);
        out.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return out;
}

PipeCatalogue::PipeCatalogue(database::FormulaDatabase& db, fs::path programFolder)
    : db_(db), customFile_(std::move(programFolder) / kCustomPipeFileName) {}

MaterialList PipeCatalogue::LoadPipeMaterials() {
    MaterialList out;
    for (const auto& row : db_.allPipes()) out.names.push_back(row.PipeName);
    std::error_code ec;
    if (!fs::exists(customFile_, ec)) return out;
    std::vector<std::string> sections;
    try {
        sections = platform::IniFile(customFile_).sections();
    } catch (const platform::IniFileError& e) {
        out.customFileError = e.what();
        return out;
    }
    for (auto it = sections.rbegin(); it != sections.rend(); ++it) {
        bool listed = std::any_of(out.names.begin(), out.names.end(),
                                  [&](const std::string& n) { return sameIgnoringCase(n, *it); });
        if (!listed) out.names.push_back(*it);
    }
    return out;
}

MaterialTexts PipeCatalogue::readMaterialTexts(const std::string& name) {
    MaterialTexts t;
    t.name = name;
    std::error_code ec;
    if (fs::exists(customFile_, ec)) {
        platform::IniFile ini(customFile_);
        for (const auto& section : ini.sections()) {
            if (section != name) continue;
            t.diamter = ini.readString(section, "Diamter");
            t.innerDiamter = ini.readString(section, "InnerDiamter");
            t.prefix = ini.readString(section, "Prefix");
            t.crudeRadio = ini.readString(section, "CrudeRadio");
            t.pipeType = ini.readString(section, "PipeType");
            t.custom = true;
            t.found = true;
            return t;
        }
    }
    if (auto row = db_.pipe(name)) {
        t.diamter = row->Diamter;
        t.innerDiamter = row->InnerDiamter;
        t.prefix = row->Prefix;
        t.crudeRadio = row->CrudeRadioText;
        t.pipeType = row->PipeType;
        t.found = true;
    }
    return t;
}

MaterialRecord PipeCatalogue::ReadMaterialRecord(const std::string& name) {
    MaterialTexts t = readMaterialTexts(name);
    MaterialRecord r;
    r.name = name;
    r.nominalDiameters = toNumbers(name, t.diamter);
    r.innerDiameters = toNumbers(name, t.innerDiamter);
    if (r.nominalDiameters.size() != r.innerDiameters.size())
        throw std::runtime_error("管材[" + name + "]的公称直径与计算内径个数不一致！");
    r.prefix = t.prefix;
    r.roughness = toNumber(t.crudeRadio).value_or(0.0);
    r.pipeType = t.pipeType;
    return r;
}

std::optional<RiserSize> PipeCatalogue::FindRiserSize(const std::string& materialName, double flowLs) {
    auto row = db_.pipe(materialName);
    std::string pipeType = row ? row->PipeType : std::string();
    auto riser = db_.riserSize(pipeType, flowLs);
    if (!riser) return std::nullopt;
    return RiserSize{riser->pre + riser->diameter, riser->flow};
}

}  // namespace pluvora::calc
