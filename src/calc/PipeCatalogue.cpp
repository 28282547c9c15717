#include "calc/PipeCatalogue.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "database/FormulaDatabase.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "text/Number.h"
#include "text/Text.h"

namespace pluvora::calc {
namespace fs = std::filesystem;
namespace {

// The leading entries of a stored list (as splitList cuts them) that are numbers, read in
// place; reading stops at the first entry that is no number.
std::vector<double> leadingNumbers(const std::string& list) {
    std::vector<double> out;
    if (list.empty()) return out;
    out.reserve(static_cast<std::size_t>(std::count(list.begin(), list.end(), '|')) + 1);
    const std::string_view all(list);
    std::size_t start = 0;
    while (true) {
        const std::size_t bar = all.find('|', start);
        const std::string_view entry = all.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
        auto v = text::tryTextToFloat(entry);
        if (!v) break;
        out.push_back(*v);
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    return out;
}

// ---- The custom pipe file, read again only when it changed -------------------------------
//
// Every lookup must see the custom pipe file as it is now (the user may edit it while the
// program runs), but reading and decoding it on every keystroke is wasted work when it has
// not changed. So the file's contents are kept together with its stamp (device, inode,
// size, modification and status-change times, from stat), and a lookup reads the file
// again unless its stamp is the kept one.
//
// A stamp only proves "unchanged" when any later change must alter it. A rewrite in place
// of the same size changes the modification time, and even when that time is set back the
// status-change time moves (the system sets it, nobody can); a replacement (write to a
// temporary file and rename) changes the inode. The one gap is time granularity: file
// times come from a coarse clock (the kernel's, a few milliseconds; 2 s on FAT), so a
// change in the same clock tick as the kept read could leave both times as they were. (The
// check trusts the file times to follow this computer's clock.) Contents are
// therefore only kept when the file's last change lies more than kSettledSeconds before
// the stat that preceded the read; a file changed more recently is read on every lookup,
// exactly as if nothing were kept. A failed read is never kept. Only the contents are
// kept: every lookup still returns its own fresh record.

constexpr long long kSettledSeconds = 2;

struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const FileStamp& o) const {
        return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
               changed.tv_nsec == o.changed.tv_nsec;
    }
};

// The custom file's contents as the lookups use them.
struct CustomFile {
    std::vector<std::string> sections;  // as IniFile::sections() lists them
    // A material per listed section name (exact spelling) with its five keys read.
    std::unordered_map<std::string, MaterialTexts> materials;
};

CustomFile parseCustomFile(const fs::path& path) {
    platform::IniFile ini(path);  // throws IniFileError
    CustomFile out;
    out.sections = ini.sections();
    for (const auto& section : out.sections) {
        MaterialTexts t;
        t.name = section;
        t.diamter = ini.readString(section, "Diamter");
        t.innerDiamter = ini.readString(section, "InnerDiamter");
        t.prefix = ini.readString(section, "Prefix");
        t.crudeRadio = ini.readString(section, "CrudeRadio");
        t.pipeType = ini.readString(section, "PipeType");
        t.custom = true;
        t.found = true;
        out.materials.emplace(section, std::move(t));
    }
    return out;
}

bool settled(const timespec& t, const timespec& now) {
    // t + kSettledSeconds < now, in whole seconds and nanoseconds
    const long long sec = static_cast<long long>(now.tv_sec) - static_cast<long long>(t.tv_sec);
    return sec > kSettledSeconds || (sec == kSettledSeconds && now.tv_nsec > t.tv_nsec);
}

struct KeptCustomFile {
    std::mutex lock;
    fs::path path;
    FileStamp stamp;
    std::shared_ptr<const CustomFile> contents;  // null: nothing kept
};

KeptCustomFile& kept() {
    static KeptCustomFile k;
    return k;
}

// The custom file's contents now; null when there is no file. Throws IniFileError when
// it exists but cannot be read.
std::shared_ptr<const CustomFile> readCustomFile(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return nullptr;  // no file (as filesystem::exists says)
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const FileStamp stamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};

    KeptCustomFile& k = kept();
    std::lock_guard<std::mutex> guard(k.lock);
    if (k.contents && k.path == path && k.stamp == stamp) return k.contents;
    k.contents.reset();
    auto contents = std::make_shared<const CustomFile>(parseCustomFile(path));
    if (S_ISREG(st.st_mode) && settled(st.st_mtim, now) && settled(st.st_ctim, now)) {
        k.path = path;
        k.stamp = stamp;
        k.contents = contents;
    }
    return contents;
}

}  // namespace

namespace {

bool usableNumber(std::string_view entry) {
    auto v = text::tryTextToFloat(entry);
    return v && *v > 0;  // tryTextToFloat reads finite numbers only
}

}  // namespace

std::optional<MaterialFault> findMaterialFault(const MaterialTexts& material) {
    const auto nominal = splitList(material.diamter);
    const auto inner = splitList(material.innerDiamter);
    for (std::size_t i = 0; i < nominal.size(); ++i)
        if (!usableNumber(nominal[i])) return MaterialFault{"Diamter", i + 1, nominal[i], false};
    for (std::size_t i = 0; i < nominal.size(); ++i) {
        if (i >= inner.size()) return MaterialFault{"InnerDiamter", i + 1, {}, true};
        if (!usableNumber(inner[i])) return MaterialFault{"InnerDiamter", i + 1, inner[i], false};
    }
    if (text::TrimView(material.crudeRadio).empty()) return MaterialFault{"CrudeRadio", 0, {}, true};
    if (!usableNumber(material.crudeRadio)) return MaterialFault{"CrudeRadio", 0, material.crudeRadio, false};
    return std::nullopt;
}

std::string describeMaterialFault(const std::string& materialName, const MaterialFault& fault) {
    const std::string where = "管材[" + text::Excerpt(materialName) + "]";
    if (fault.key == "CrudeRadio")
        return fault.missing ? where + "缺少粗糙系数CrudeRadio"
                             : where + "的粗糙系数CrudeRadio\"" + text::Excerpt(fault.entry) + "\"不是大于0的数值";
    const std::string item = fault.key + "第" + std::to_string(fault.position) + "项";
    if (fault.missing) return where + "缺少" + item + "（公称直径与计算内径个数不一致）";
    return where + "的" + item + "\"" + text::Excerpt(fault.entry) + "\"不是大于0的数值";
}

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
    : db_(db), customFile_(platform::locateUserFile(programFolder, kCustomPipeFileName).read) {}

MaterialList PipeCatalogue::LoadPipeMaterials() {
    MaterialList out;
    for (const auto& row : db_.allPipes()) out.names.push_back(row.PipeName);
    std::shared_ptr<const CustomFile> custom;
    try {
        custom = readCustomFile(customFile_);
    } catch (const platform::IniFileError& e) {
        out.customFileError = e.what();
        return out;
    }
    if (!custom) return out;
    // Names compared without regard to ASCII case.
    std::unordered_set<std::string> listed;
    for (const auto& n : out.names) listed.insert(text::ToUpperAscii(n));
    const auto& sections = custom->sections;
    for (auto it = sections.rbegin(); it != sections.rend(); ++it)
        if (listed.insert(text::ToUpperAscii(*it)).second) out.names.push_back(*it);
    for (const auto& section : sections) {
        auto material = custom->materials.find(section);
        if (material == custom->materials.end()) continue;
        if (auto fault = findMaterialFault(material->second)) {
            out.customFileError =
                std::string(kCustomPipeFileName) + "中" + describeMaterialFault(section, *fault) + "，请检查！";
            break;
        }
    }
    return out;
}

MaterialTexts PipeCatalogue::readMaterialTexts(const std::string& name) {
    if (auto custom = readCustomFile(customFile_)) {
        auto it = custom->materials.find(name);
        if (it != custom->materials.end()) return it->second;  // a copy: the caller's own
    }
    MaterialTexts t;
    t.name = name;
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
    // The searches convert the entries in list order and stop with a failure at the first one
    // that is no number or has no inner diameter, after trying the entries before it. The
    // record holds exactly those usable leading entries, so a search over it behaves the same.
    r.nominalDiameters = leadingNumbers(t.diamter);
    r.innerDiameters = leadingNumbers(t.innerDiamter);
    const std::size_t usable = std::min(r.nominalDiameters.size(), r.innerDiameters.size());
    r.nominalDiameters.resize(usable);
    r.innerDiameters.resize(usable);
    r.prefix = t.prefix;
    r.roughness = text::tryTextToFloat(t.crudeRadio).value_or(0.0);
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

std::function<std::optional<double>(const std::string& material)> manningRoughness(PipeCatalogue catalogue) {
    auto shared = std::make_shared<PipeCatalogue>(std::move(catalogue));
    return [shared](const std::string& material) -> std::optional<double> {
        const double n = shared->ReadMaterialRecord(material).roughness;
        return n > 0 ? std::optional(n) : std::nullopt;
    };
}

}  // namespace pluvora::calc
