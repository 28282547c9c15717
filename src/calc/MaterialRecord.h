// One pipe material of the catalogue: its diameters, diameter symbol, roughness and kind.
#pragma once

#include <string>
#include <vector>

struct MaterialRecord {
    std::string name;                     // e.g. "塑料管"
    std::vector<double> nominalDiameters; // mm, in search order (smallest first)
    std::vector<double> innerDiameters;   // mm, parallel to nominalDiameters
    std::string prefix;                   // diameter symbol, e.g. "dn"
    double roughness = 0;                 // Manning's n
    std::string pipeType;                 // "塑料管", "铸铁管" or "钢管"
};

// Material names that denote open channels wherever a material is read.
inline constexpr const char* kRectChannel = "矩形明沟";
inline constexpr const char* kTrapChannel = "梯形明沟";
inline bool isChannelMaterial(const std::string& name) { return name == kRectChannel || name == kTrapChannel; }
