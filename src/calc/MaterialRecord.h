// One pipe material of the catalogue: its diameters, diameter symbol, roughness and kind.
//
// The diameter lists hold the entries as the catalogue stores them (text such as "110" or
// "110.0"); a search converts an entry to a number only when it uses it, so an entry that
// is not a number makes that search fail instead of the whole record being unreadable, and
// the pipe editor and the diameter drop-downs show the entries exactly as stored.
#pragma once

#include <string>
#include <vector>

struct MaterialRecord {
    std::string name;                          // e.g. "塑料管"
    std::vector<std::string> nominalDiameters; // mm, in search order (smallest first)
    std::vector<std::string> innerDiameters;   // mm, entry i belongs to nominal diameter i
    std::string prefix;                        // diameter symbol, e.g. "dn"
    double roughness = 0;                      // Manning's n (CrudeRadio); 0 when missing
    std::string pipeType;                      // "塑料管", "铸铁管" or "钢管"
};

// Material names that denote open channels wherever a material is read.
inline constexpr const char* kRectChannel = "矩形明沟";
inline constexpr const char* kTrapChannel = "梯形明沟";
inline bool isChannelMaterial(const std::string& name) { return name == kRectChannel || name == kTrapChannel; }
