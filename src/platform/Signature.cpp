#include "platform/Signature.h"

#include <sodium.h>

#include "text/Text.h"

namespace pluvora::platform {
namespace {

void initSodium() {
    if (sodium_init() < 0) throw SignatureError("libsodium cannot start");
}

template <std::size_t N>
std::optional<std::array<unsigned char, N>> fromHex(std::string_view hex) {
    hex = text::TrimView(hex);
    if (hex.size() != 2 * N) return std::nullopt;
    std::array<unsigned char, N> out{};
    std::size_t written = 0;
    if (sodium_hex2bin(out.data(), N, hex.data(), hex.size(), nullptr, &written, nullptr) != 0 || written != N)
        return std::nullopt;
    return out;
}

SigningKey keyFromSeed(const std::array<unsigned char, 32>& seed) {
    initSodium();
    SigningKey key;
    key.seed = seed;
    unsigned char secret[crypto_sign_SECRETKEYBYTES];
    crypto_sign_seed_keypair(key.publicKey.data(), secret, seed.data());
    sodium_memzero(secret, sizeof secret);
    return key;
}

}  // namespace

std::string toHex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

std::optional<PublicKey> publicKeyFromHex(std::string_view hex) { return fromHex<32>(hex); }

SigningKey newSigningKey() {
    initSodium();
    std::array<unsigned char, 32> seed{};
    randombytes_buf(seed.data(), seed.size());
    return keyFromSeed(seed);
}

SigningKey signingKeyFromText(std::string_view text) {
    auto seed = fromHex<32>(text);
    if (!seed) throw SignatureError("a key file holds 64 hexadecimal digits");
    return keyFromSeed(*seed);
}

std::string signingKeyText(const SigningKey& key) { return toHex(key.seed) + "\n"; }

std::string signDetached(std::string_view message, const SigningKey& key) {
    initSodium();
    unsigned char secret[crypto_sign_SECRETKEYBYTES];
    PublicKey pk;
    crypto_sign_seed_keypair(pk.data(), secret, key.seed.data());
    std::string signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.data()), message.size(), secret);
    sodium_memzero(secret, sizeof secret);
    return signature;
}

bool verifyDetached(std::string_view message, std::string_view signature, const PublicKey& key) {
    initSodium();
    if (signature.size() != crypto_sign_BYTES) return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                       reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                                       key.data()) == 0;
}

}  // namespace pluvora::platform
