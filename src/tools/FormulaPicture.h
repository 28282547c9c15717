// The formula picture: the storm-intensity formula of the main window drawn anew as a
// small typeset fraction and saved as a BMP, JPG or PNG file. The drawing itself needs
// the window system's fonts (ui/FormulaPicture); the names, the file types and where
// each piece goes are here.
#pragma once

#include <string>

namespace pluvora::tools {

// The file types of the save dialog, in order; a menu item's tag (1, 2, 3) is the
// position of its type.
enum class PictureFormat { Bmp, Jpg, Png, Unknown };
struct PictureFileType {
    const char* name;  // "位图文件"
    const char* mask;  // "*.bmp"
};
inline constexpr PictureFileType kPictureFileTypes[] = {
    {"位图文件", "*.bmp"}, {"JPG文件", "*.jpg"}, {"PNG文件", "*.png"}};

// The extension of a file type ("*.bmp" gives ".bmp").
std::string extensionOfMask(const std::string& mask);

// "暴雨强度公式(省-市-公式)" followed by the extension of the tag's file type (tag 1, 2
// or 3; any other tag gives ".bmp").
std::string formulaPictureName(const std::string& province, const std::string& city, const std::string& formula,
                               int tag);

// The file name with its extension replaced by `extension` (".jpg"), or with it appended
// when the name has none; only the last path component's last point counts.
std::string changeFileExtension(const std::string& fileName, const std::string& extension);

// The format written for a file name, by its extension without regard to letter case.
PictureFormat pictureFormatOf(const std::string& fileName);

// The two side pieces as they are drawn: the left side followed by one space, one space
// followed by the unit.
std::string leftPiece(const std::string& left);
std::string rightPiece(const std::string& unit);

// The measured size of a drawn piece, in pixels of the picture.
struct PieceSize {
    int width = 0;
    int height = 0;
};
struct PiecePoint {
    int x = 0;
    int y = 0;
    bool operator==(const PiecePoint&) const = default;
};

// The measures of the five pieces: left and right as leftPiece/rightPiece give them,
// numerator, denominator base and unit at 20 points, exponent at 16 points.
struct FormulaPieceSizes {
    PieceSize left, top, bottom1, bottom2, right;
};

// Where everything goes (top-left corners); every division by 2 is an integer division.
struct FormulaPictureLayout {
    int width = 0;   // leftW + fracW + rightW + 8
    int height = 0;  // H = numerator height + base height + 8
    int fracW = 0;   // the larger of the numerator and base + exponent (the latter when equal)
    PiecePoint left, top, bottom1, bottom2, right;
    // The fraction bar: 2 pixels thick on row H / 2 and the row above it, from barX1 to
    // barX2 (exclusive).
    int barX1 = 0;
    int barX2 = 0;
    int barRow = 0;
};
FormulaPictureLayout layoutFormulaPicture(const FormulaPieceSizes& sizes);

}  // namespace pluvora::tools
