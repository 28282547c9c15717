// The fixed numbers of the hydraulic and unit calculations, each once, with its unit in
// its name. Every computation of calc/ and network/ takes them from here.
#pragma once

#include <cstdint>

namespace pluvora::calc::hydraulics {

// ---- unit factors --------------------------------------------------------------------
inline constexpr double kLitresPerCubicMetre = 1000;       // 1 m³ = 1000 L
inline constexpr double kSecondsPerHour = 3600;            // m³/s → m³/h
inline constexpr double kSecondsPerMinute = 60;            // velocities m/s, flow times min
inline constexpr double kMinutesPerHour = 60;              // i mm/min → mm/h
inline constexpr double kSquareMetresPerHectare = 10000;   // F m² → ha; q L/(s·ha) → L/(s·m²)
inline constexpr double kMillimetresPerMetre = 1000;       // diameters mm → m, depths m → mm
inline constexpr double kPermillePerRatio = 1000;          // slopes ‰ → gradient

// ---- fill ratios (water depth / diameter) ----------------------------------------------
inline constexpr double kFillFull = 1.0;          // discharge and outdoor pipes, the detailed pass
inline constexpr double kFillHangingPipe = 0.8;   // hanging pipes of the multi-drain roof mode

// ---- the slope search ------------------------------------------------------------------
// Pipes of this type may run at most kVelocityLimitPlastic_ms, all others
// kVelocityLimitOther_ms.
inline constexpr const char* kPlasticPipeType = "塑料管";
inline constexpr double kVelocityLimitPlastic_ms = 5.0;
inline constexpr double kVelocityLimitOther_ms = 10.0;
inline constexpr double kSlopeSearchStart_permille = 2;
inline constexpr double kSlopeSearchStep_permille = 1;
inline constexpr int kSlopeSearchTrials = 10000;

// ---- the channel depth search ----------------------------------------------------------
inline constexpr double kChannelDepthStep_m = 0.001;
// Largest number of depth steps (1000 m of depth).
inline constexpr std::int64_t kChannelDepthSteps = 1'000'000;

}  // namespace pluvora::calc::hydraulics
