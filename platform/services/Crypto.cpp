/*
 * Wraps OpenSSL calls so that callers handle only byte vectors and strings. The cipher and the
 * Base64 decoder report bad input as nullopt, while a failing digest or random source throws.
 * Output buffers are allocated at their largest possible size and then cut to the length OpenSSL
 * reports.
 */
#include "services/Crypto.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <stdexcept>

namespace services {

namespace {

// Lets unique_ptr free the context on each of the early returns in aes128CBC.
struct CipherDeleter {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

Bytes digest(const EVP_MD* md, std::string_view data) {
    // Sized for the longest digest, then cut: MD5 leaves 16 bytes and SHA-512 leaves 64.
    Bytes out(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), out.data(), &length, md, nullptr) != 1) {
        throw std::runtime_error("digest failed");
    }
    out.resize(length);
    return out;
}

bool isBase64Char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

}  // namespace

Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

std::string textOf(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::optional<Bytes> Crypto::aes128CBC(Operation operation, const Bytes& data, const Bytes& key,
                                       const Bytes& iv) {
    if (key.size() != 16 || iv.size() != 16) return std::nullopt;
    std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return std::nullopt;
    int encrypt = operation == Operation::Encrypt ? 1 : 0;
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key.data(), iv.data(), encrypt) !=
        1) {
        return std::nullopt;
    }
    // Padding adds 1 to 16 bytes, so there must be room for one more block: 16 bytes of input
    // encrypt to 32, and 20 bytes also to 32.
    Bytes out(data.size() + 16);
    int written = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data(), &written, data.data(),
                         static_cast<int>(data.size())) != 1) {
        return std::nullopt;
    }
    int last = 0;
    // Writes the padded last block after what Update wrote, or checks and strips the padding when
    // decrypting. Decryption also fails here if the input is not whole blocks.
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + written, &last) != 1) return std::nullopt;
    out.resize(static_cast<size_t>(written + last));
    return out;
}

Bytes Crypto::md5(std::string_view data) {
    return digest(EVP_md5(), data);
}

Bytes Crypto::sha512(std::string_view data) {
    return digest(EVP_sha512(), data);
}

std::string Crypto::hex(const Bytes& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (auto b : bytes) {
        // High half first: 0xA7 gives 'a' and then '7'.
        out += kDigits[b >> 4];
        out += kDigits[b & 0x0F];
    }
    return out;
}

std::string Crypto::base64Encode(std::string_view data) {
    // Four characters for each started group of three bytes, plus one for the NUL that
    // EVP_EncodeBlock appends. Five bytes need 8 + 1; the resize below drops the NUL.
    std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
    int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                 reinterpret_cast<const unsigned char*>(data.data()),
                                 static_cast<int>(data.size()));
    out.resize(static_cast<size_t>(length));
    return out;
}

std::string Crypto::base64Encode(const Bytes& data) {
    return base64Encode(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

std::optional<Bytes> Crypto::base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    if (text.empty()) return Bytes{};
    size_t padding = 0;
    if (text.back() == '=') ++padding;
    if (text.size() >= 2 && text[text.size() - 2] == '=') ++padding;
    // EVP_DecodeBlock itself tolerates white space at the ends, so the alphabet is checked first.
    // An '=' before the padding is refused here too: "ab=c" counts one padding character, and the
    // loop still reaches the '=' at index 2.
    for (size_t i = 0; i < text.size() - padding; ++i) {
        if (!isBase64Char(text[i])) return std::nullopt;
    }
    if (padding == 1 && text[text.size() - 2] == '=') return std::nullopt;
    // Three bytes for every four characters: "TWE=" decodes to 3 bytes, and taking off its one
    // padding character leaves 2.
    Bytes out(text.size() / 4 * 3);
    int length = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                 static_cast<int>(text.size()));
    if (length < 0) return std::nullopt;
    // The block decoder counts the padding as zero bytes.
    out.resize(static_cast<size_t>(length) - padding);
    return out;
}

Bytes Crypto::randomBytes(size_t count) {
    Bytes out(count);
    if (count > 0 && RAND_bytes(out.data(), static_cast<int>(count)) != 1) {
        throw std::runtime_error("no random bytes");
    }
    return out;
}

}  // namespace services
