#include "tools/FormulaPicture.h"

#include "text/Text.h"

namespace pluvora::tools {

std::string extensionOfMask(const std::string& mask) {
    return !mask.empty() && mask.front() == '*' ? mask.substr(1) : mask;
}

std::string formulaPictureName(const std::string& province, const std::string& city, const std::string& formula,
                               int tag) {
    const int type = tag >= 1 && tag <= 3 ? tag - 1 : 0;
    return "暴雨强度公式(" + province + "-" + city + "-" + formula + ")" +
           extensionOfMask(kPictureFileTypes[type].mask);
}

std::string changeFileExtension(const std::string& fileName, const std::string& extension) {
    const std::size_t slash = fileName.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = fileName.find_last_of('.');
    if (dot == std::string::npos || dot < nameStart) return fileName + extension;
    return fileName.substr(0, dot) + extension;
}

PictureFormat pictureFormatOf(const std::string& fileName) {
    const std::size_t slash = fileName.find_last_of('/');
    const std::size_t dot = fileName.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return PictureFormat::Unknown;
    const std::string ext = text::ToUpperAscii(fileName.substr(dot));
    if (ext == ".BMP") return PictureFormat::Bmp;
    if (ext == ".JPG") return PictureFormat::Jpg;
    if (ext == ".PNG") return PictureFormat::Png;
    return PictureFormat::Unknown;
}

std::string leftPiece(const std::string& left) { return left + " "; }
std::string rightPiece(const std::string& unit) { return " " + unit; }

FormulaPictureLayout layoutFormulaPicture(const FormulaPieceSizes& s) {
    FormulaPictureLayout l;
    const int leftW = s.left.width;
    const int topW = s.top.width;
    const int bottomW = s.bottom1.width + s.bottom2.width;
    l.fracW = topW > bottomW ? topW : bottomW;
    l.width = leftW + l.fracW + s.right.width + 8;
    l.height = s.top.height + s.bottom1.height + 8;
    const int H = l.height;
    l.left = {4, (H - s.left.height) / 2};
    l.top = {leftW + (l.fracW - topW) / 2 + 4, (H / 2 - s.top.height) / 2};
    l.bottom1 = {leftW + (l.fracW - bottomW) / 2 + 4, (H / 2 + s.bottom1.height) / 2 + 2};
    l.bottom2 = {l.bottom1.x + s.bottom1.width, l.bottom1.y};
    l.right = {leftW + l.fracW + 4, (H - s.right.height) / 2};
    l.barX1 = leftW + 4;
    l.barX2 = leftW + l.fracW + 4;
    l.barRow = H / 2;
    return l;
}

}  // namespace pluvora::tools
