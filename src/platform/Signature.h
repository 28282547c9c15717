// Ed25519 detached signatures (libsodium): the publisher signs each program file of an
// update with its secret key; the program checks the signature with the public key it
// was built with. Keys and signatures are raw bytes; keys travel as hexadecimal texts.
#pragma once

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pluvora::platform {

inline constexpr std::size_t kSignatureBytes = 64;

using PublicKey = std::array<unsigned char, 32>;

struct SigningKey {
    std::array<unsigned char, 32> seed{};  // what the key file holds
    PublicKey publicKey{};
};

class SignatureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Lower-case hexadecimal text of bytes.
std::string toHex(std::string_view bytes);
template <std::size_t N>
std::string toHex(const std::array<unsigned char, N>& bytes) {
    return toHex(std::string_view(reinterpret_cast<const char*>(bytes.data()), N));
}

// The public key written as 64 hexadecimal digits (blanks around allowed); nullopt for any
// other text, the empty one included.
std::optional<PublicKey> publicKeyFromHex(std::string_view hex);

// A new random key pair.
SigningKey newSigningKey();
// The key pair of a key file's text: the 32-byte seed as 64 hexadecimal digits (blanks
// around allowed). Throws SignatureError for any other text.
SigningKey signingKeyFromText(std::string_view text);
// The key file's text of a key: the seed's hexadecimal digits and a line break.
std::string signingKeyText(const SigningKey& key);

// The 64-byte detached signature of message.
std::string signDetached(std::string_view message, const SigningKey& key);
// True when signature is a valid signature of message by the holder of key.
bool verifyDetached(std::string_view message, std::string_view signature, const PublicKey& key);

}  // namespace pluvora::platform
