// The main window's geometry in pixels: the client area, its two groups, and the rows of
// caption buttons with their edits in two columns of the lower group.
#pragma once

namespace mainlayout {

inline constexpr int kClientWidth = 459;
inline constexpr int kClientHeight = 623;
inline constexpr int kSpacing = 4;  // between the groups, and around the result area
inline constexpr int kTopGroupHeight = 141;

inline constexpr int kFirstRowTop = 46;
inline constexpr int kRowGap = 6;
inline constexpr int kButtonWidth = 112;
inline constexpr int kButtonHeight = 24;
inline constexpr int kEditWidth = 98;
inline constexpr int kEditHeight = 22;
inline constexpr int kLeftColumn = 6;
inline constexpr int kRightColumn = 222;

}  // namespace mainlayout
