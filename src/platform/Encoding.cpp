#include "platform/Encoding.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace pluvora::platform {
namespace {

std::string convert(std::string_view in, const char* from, const char* to) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) throw EncodingError(std::string("no conversion from ") + from + " to " + to);
    std::string out;
    std::vector<char> buf(4096);
    char* inPtr = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    while (true) {
        char* outPtr = buf.data();
        std::size_t outLeft = buf.size();
        std::size_t r = iconv(cd, inLeft ? &inPtr : nullptr, &inLeft, &outPtr, &outLeft);
        out.append(buf.data(), buf.size() - outLeft);
        if (r != static_cast<std::size_t>(-1)) {
            if (inLeft == 0) break;
            continue;
        }
        if (errno == E2BIG) continue;
        iconv_close(cd);
        throw EncodingError(std::string("text is not valid ") + from + " (byte " + std::to_string(in.size() - inLeft) + ")");
    }
    iconv_close(cd);
    return out;
}

}  // namespace

std::string utf8ToGbk(std::string_view utf8) { return convert(utf8, "UTF-8", "GBK"); }
std::string gbkToUtf8(std::string_view gbk) { return convert(gbk, "GBK", "UTF-8"); }

DecodedText decodeText(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        std::string body(bytes.substr(3));
        convert(body, "UTF-8", "UTF-8");  // validates
        return {body, TextEncoding::Utf8Bom};
    }
    if (bytes.substr(0, 2) == "\xFF\xFE") return {convert(bytes.substr(2), "UTF-16LE", "UTF-8"), TextEncoding::Utf16LeBom};
    if (bytes.substr(0, 2) == "\xFE\xFF") return {convert(bytes.substr(2), "UTF-16BE", "UTF-8"), TextEncoding::Utf16BeBom};
    return {gbkToUtf8(bytes), TextEncoding::Gbk};
}

std::string encodeText(std::string_view utf8, TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Gbk: return utf8ToGbk(utf8);
        case TextEncoding::Utf8Bom: return "\xEF\xBB\xBF" + std::string(utf8);
        case TextEncoding::Utf16LeBom: return "\xFF\xFE" + convert(utf8, "UTF-8", "UTF-16LE");
        case TextEncoding::Utf16BeBom: return "\xFE\xFF" + convert(utf8, "UTF-8", "UTF-16BE");
    }
    return utf8ToGbk(utf8);
}

}  // namespace pluvora::platform
