#pragma once
// Cryptography on OpenSSL: AES-128 in CBC mode with PKCS#7 padding, MD5 and SHA-512 digests, and
// strict Base64 (RFC 4648, padded, no line breaks; anything outside the alphabet is refused).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace services {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(std::string_view text);
std::string textOf(const Bytes& bytes);

class Crypto {
  public:
    enum class Operation { Encrypt, Decrypt };

    // Key and IV must be 16 bytes each; nullopt when they are not, or when decryption finds bad
    // padding.
    static std::optional<Bytes> aes128CBC(Operation operation, const Bytes& data, const Bytes& key,
                                          const Bytes& iv);

    static Bytes md5(std::string_view data);
    static Bytes sha512(std::string_view data);
    static std::string hex(const Bytes& bytes);  // lower case

    static std::string base64Encode(std::string_view data);
    static std::string base64Encode(const Bytes& data);
    // nullopt for a length that is not a multiple of 4, a character outside the alphabet
    // (white space included), or misplaced padding.
    static std::optional<Bytes> base64Decode(std::string_view text);

    // Cryptographically strong random bytes.
    static Bytes randomBytes(size_t count);
};

}  // namespace services
