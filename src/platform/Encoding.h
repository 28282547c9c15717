// Text encodings at the edges of the core. Inside, every string is UTF-8.
//
// Files in the "ANSI code page" are GBK (code page 936). Readers detect a byte-order
// mark (UTF-8, UTF-16 LE/BE); without one the bytes are GBK. Writers write back in the
// encoding the file was read in; new files are GBK.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace pluvora::platform {

enum class TextEncoding { Gbk, Utf8Bom, Utf16LeBom, Utf16BeBom };

// A text that cannot be converted. what() says why in the product's words: the character
// the target encoding lacks (named with its code point), or the byte at which the text
// is not valid in its own encoding.
class EncodingError : public std::runtime_error {
public:
    explicit EncodingError(const std::string& message, std::string character = {})
        : std::runtime_error(message), character_(std::move(character)) {}
    // The character (UTF-8) the target encoding has no form for; empty when the text
    // itself was not valid.
    const std::string& character() const { return character_; }

private:
    std::string character_;
};

// UTF-8 -> GBK bytes. Throws EncodingError if a character has no GBK form.
std::string utf8ToGbk(std::string_view utf8);
// GBK bytes -> UTF-8. Throws EncodingError on bytes that are not valid GBK.
std::string gbkToUtf8(std::string_view gbk);

struct DecodedText {
    std::string utf8;
    TextEncoding encoding = TextEncoding::Gbk;
};

// Decodes file bytes: BOM detection, else GBK. Throws EncodingError on invalid bytes.
DecodedText decodeText(std::string_view bytes);
// Encodes UTF-8 text for a file in the given encoding (with its BOM).
std::string encodeText(std::string_view utf8, TextEncoding encoding);

}  // namespace pluvora::platform
