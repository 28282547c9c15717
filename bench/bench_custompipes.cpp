// Cost of reading a large custom pipe file "自定义管道.ini": the window reads it at start-up
// (the material list) and a calculation reads one material from it.
// Target: 50,000 sections (five keys each) read in well under a second.
//
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include "calc/PipeCatalogue.h"
#include "database/FormulaDatabase.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/IniFile.h"

using namespace pluvora;
namespace fs = std::filesystem;

namespace {

std::string sectionName(long i) { return "自定义管材" + std::to_string(i); }

// A custom pipe file of `count` sections as the pipe parameter editor writes them.
std::string customPipeText(long count) {
    std::string text;
    for (long i = 0; i < count; ++i) {
        text += "[" + sectionName(i) + "]\r\n";
        text += "Diamter=110|160|200|250|315\r\n";
        text += "InnerDiamter=103.6|152|190.2|237.6|299.6\r\n";
        text += "Prefix=dn\r\n";
        text += "CrudeRadio=0.009\r\n";
        text += "PipeType=塑料管\r\n";
    }
    return platform::utf8ToGbk(text);
}

struct Folder {
    fs::path path = platform::createUniqueTempFolder("pluvora-bench-pipes");
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// The ini file read and the five keys of every section read, as the catalogue does.
void BM_IniFileReadAllSections(benchmark::State& state) {
    Folder folder;
    const fs::path file = folder.path / calc::kCustomPipeFileName;
    platform::writeFileAtomically(file, customPipeText(state.range(0)));
    for (auto _ : state) {
        platform::IniFile ini(file);
        std::size_t chars = 0;
        for (const auto& section : ini.sections())
            for (const char* key : {"Diamter", "InnerDiamter", "Prefix", "CrudeRadio", "PipeType"})
                chars += ini.readString(section, key).size();
        benchmark::DoNotOptimize(chars);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_IniFileReadAllSections)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// Start-up: the material list (database materials, then the custom sections, with the
// check of every entry) and the record of the last custom material. Two folders hold the
// same file, unchanged for some seconds as at a real start; the iterations take them in
// turn, so each one reads its file once (the contents the catalogue keeps are those of the
// other folder) and the record lookup after it uses the contents just read.
void BM_CatalogueStartUp(benchmark::State& state) {
    database::FormulaDatabase db;
    if (db.open().status != database::OpenStatus::Ok) {
        state.SkipWithError("the shipped database did not open");
        return;
    }
    Folder folders[2];
    for (const auto& f : folders)
        platform::writeFileAtomically(f.path / calc::kCustomPipeFileName, customPipeText(state.range(0)));
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // settled, as files at start-up are
    const std::string last = sectionName(state.range(0) - 1);
    std::size_t turn = 0;
    for (auto _ : state) {
        calc::PipeCatalogue catalogue(db, folders[turn++ % 2].path);
        auto list = catalogue.LoadPipeMaterials();
        if (!list.customFileError.empty()) throw std::runtime_error(list.customFileError);
        auto record = catalogue.ReadMaterialRecord(last);
        benchmark::DoNotOptimize(list.names.size() + record.nominalDiameters.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CatalogueStartUp)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// The pipe parameter editor saving one material into a large file: five keys written into
// a new section, then the file written.
void BM_IniFileWriteOneSection(benchmark::State& state) {
    Folder folder;
    const fs::path file = folder.path / calc::kCustomPipeFileName;
    platform::writeFileAtomically(file, customPipeText(state.range(0)));
    for (auto _ : state) {
        platform::IniFile ini(file);
        ini.writeString("新管材", "Diamter", "110|160");
        ini.writeString("新管材", "InnerDiamter", "103.6|152");
        ini.writeString("新管材", "Prefix", "dn");
        ini.writeString("新管材", "CrudeRadio", "0.009");
        ini.writeString("新管材", "PipeType", "塑料管");
        ini.save();
        ini.eraseSection("新管材");
        ini.save();
    }
}
BENCHMARK(BM_IniFileWriteOneSection)->Arg(1000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
