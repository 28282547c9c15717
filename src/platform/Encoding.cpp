#include "platform/Encoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "text/Text.h"

namespace pluvora::platform {
namespace {

// How a conversion failure is told: the character the target lacks, or the first byte at
// which the text is not valid in its own encoding (counted from 1).
EncodingError conversionError(std::string_view in, std::size_t offset, bool cutShort, const char* from,
                              const char* to) {
    if (!cutShort && std::string_view(from) == "UTF-8") {
        std::size_t end = offset;
        const char32_t c = text::NextCodePoint(in, end);
        const bool wellFormed = c != 0xFFFD || in.substr(offset, 3) == "\xEF\xBF\xBD";
        if (wellFormed) {
            const std::string character(in.substr(offset, end - offset));
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
            return EncodingError("字符\"" + character + "\"（" + code + "）不能用" + to + "编码保存", character);
        }
    }
    return EncodingError(std::string("文字不是有效的") + from + "编码（第" + std::to_string(offset + 1) + "个字节）");
}

std::string convert(std::string_view in, const char* from, const char* to) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) throw EncodingError(std::string("不支持从") + from + "到" + to + "的编码转换");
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
        const bool cutShort = errno == EINVAL;
        iconv_close(cd);
        throw conversionError(in, in.size() - inLeft, cutShort, from, to);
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
