/*
 * Keeps named secrets as one encrypted JSON object in a single file, and rewrites the whole of it
 * for each change. A read goes from the file through the device's key and AES-256-GCM to JSON with
 * base64 values; a write takes the same path backwards and ends in a rename over the old file. The
 * public methods that touch secrets take the mutex, then call readLocked and writeLocked, which
 * expect it held. Contents that cannot be decoded give nullopt, kept apart from an empty map, so
 * callers can tell "no secrets" from "secrets out of reach".
 */
#include "services/SecureStore.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "os/EnvironmentSlot.h"
#include "os/FileDescriptor.h"
#include "os/LogSecrets.h"
#include "os/Sandbox.h"
#include "os/SystemLog.h"
#include "os/Value.h"
#include "services/Crypto.h"

namespace fs = std::filesystem;

namespace services {

namespace {

// Opens each sealed file and is authenticated along with the contents, so files written under one
// value do not open under another.
constexpr std::string_view kMagic = "KVS1";
// The nonce and tag lengths also fix positions in the file, so changing them makes existing files
// unreadable.
constexpr size_t kKeySize = 32, kNonceSize = 12, kTagSize = 16;

// Lets seal and open return early at any failed step without leaking the context.
struct CipherFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using Cipher = std::unique_ptr<EVP_CIPHER_CTX, CipherFree>;

// Writes `data` to `path` through a temporary file that is never readable by others.
bool writePrivately(const fs::path& path, const Bytes& data) {
    os::file::createDirectories(path.parent_path());
    // The temporary file sits beside the target, so the rename stays within one directory and
    // `path` keeps its old contents until then.
    fs::path temp = path;
    temp += ".tmp";
    {
        os::FileDescriptor fd = os::file::openRegular(temp, O_WRONLY | O_CREAT | O_TRUNC);
        if (fd.get() < 0) return false;
        // Set before the first byte is written. A temporary file left by an earlier attempt would
        // otherwise keep its old mode, as O_CREAT sets one only on a new file.
        if (::fchmod(fd.get(), 0600) != 0) return false;
        size_t done = 0;
        // A write may take fewer bytes than asked: if 200 of 300 are taken, the next call starts
        // at offset 200 with 100 left.
        while (done < data.size()) {
            ssize_t n = ::write(fd.get(), data.data() + done, data.size() - done);
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        // Flushed before the rename, so that the final name does not come to stand for contents
        // still missing from the disk. A failed close counts as a failed write.
        if (::fsync(fd.get()) != 0 || !fd.close()) return false;
    }
    if (!os::file::rename(temp, path)) {
        os::file::remove(temp);
        return false;
    }
    return true;
}

// Nothing left at `path`: removed, or never there.
bool removed(const fs::path& path) {
    // errno is consulted only after a failed removal, and straight after it, before another call
    // can change it.
    return os::file::remove(path) || errno == ENOENT;
}

// A few tokens and passwords: a larger file is not the store's.
constexpr size_t kSealedLimit = 1024 * 1024;

// The file, or nullopt when it is missing (errno ENOENT), larger than `maxBytes` (EFBIG) or
// unreadable.
std::optional<Bytes> readAll(const fs::path& path, size_t maxBytes) {
    auto text = os::file::read(path, maxBytes);
    if (!text) return std::nullopt;
    return bytesOf(*text);
}

// What the store keeps, and the key it keeps it under, are the app's own secrets: no log line or
// upload shows them, in any form, while the app runs.
void hold(const std::string& secret) {
    os::LogSecrets::shared().addOwn(secret);
}

// The device's key, or nullopt when it is missing or unusable (unreadable, the wrong length).
std::optional<Bytes> deviceKey(const fs::path& path) {
    // The limit turns away a longer file and the size check a shorter one, so only exactly 32
    // bytes pass.
    auto key = readAll(path, kKeySize);
    if (!key || key->size() != kKeySize) return std::nullopt;
    hold(textOf(*key));
    return key;
}

// Keeps a file that can no longer be used out of the way instead of replacing it.
void keepAside(const fs::path& path, const std::string& tag, const std::string& what) {
    std::error_code ec;
    // The error_code overload does not throw; when the check itself fails, the file counts as
    // absent and nothing is moved or logged.
    if (!fs::exists(path, ec)) return;
    const auto kept = os::file::moveAside(path, tag);
    os::SystemLog::shared().write(kept ? "Secure store: " + what + " kept aside as " +
                                             kept->filename().string() + "."
                                       : "Secure store: " + what + " could not be moved aside.");
}

std::optional<Bytes> seal(const Bytes& key, const Bytes& plain) {
    // A fresh nonce for every seal: GCM loses its protection when one nonce serves two messages
    // under the same key.
    Bytes nonce = Crypto::randomBytes(kNonceSize);
    Cipher ctx(EVP_CIPHER_CTX_new());
    // The cipher is chosen first, then the nonce length, and only then are the key and nonce
    // given, since each step depends on the one before.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize),
                            nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce.data()) != 1) {
        return std::nullopt;
    }
    int n = 0;
    // With a null output the bytes are authenticated but not encrypted; open must feed the same
    // ones, or its final check fails.
    if (EVP_EncryptUpdate(ctx.get(), nullptr, &n,
                          reinterpret_cast<const unsigned char*>(kMagic.data()),
                          static_cast<int>(kMagic.size())) != 1) {
        return std::nullopt;
    }
    Bytes cipher(plain.size() + 16);
    int written = 0;
    if (EVP_EncryptUpdate(ctx.get(), cipher.data(), &written, plain.data(),
                          static_cast<int>(plain.size())) != 1) {
        return std::nullopt;
    }
    int last = 0;
    if (EVP_EncryptFinal_ex(ctx.get(), cipher.data() + written, &last) != 1) return std::nullopt;
    cipher.resize(static_cast<size_t>(written + last));
    // The tag covers the whole message, so it can be fetched only after the final step above.
    Bytes tag(kTagSize);
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize),
                            tag.data()) != 1) {
        return std::nullopt;
    }
    // Layout: 4 bytes of magic, 12 of nonce, 16 of tag, then the ciphertext, which in GCM is as
    // long as the plaintext. 100 bytes of JSON make a file of 132.
    Bytes out(kMagic.begin(), kMagic.end());
    out.insert(out.end(), nonce.begin(), nonce.end());
    out.insert(out.end(), tag.begin(), tag.end());
    out.insert(out.end(), cipher.begin(), cipher.end());
    return out;
}

std::optional<Bytes> open(const Bytes& key, const Bytes& sealed) {
    size_t header = kMagic.size() + kNonceSize + kTagSize;
    // The length is checked first because the comparison and the offsets below read into the
    // header. Exactly 32 bytes pass, with an empty ciphertext.
    if (sealed.size() < header || !std::equal(kMagic.begin(), kMagic.end(), sealed.begin()))
        return std::nullopt;
    const unsigned char* nonce = sealed.data() + kMagic.size();
    Bytes tag(sealed.begin() + static_cast<long>(kMagic.size() + kNonceSize),
              sealed.begin() + static_cast<long>(header));
    Cipher ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize),
                            nullptr) != 1 ||
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce) != 1) {
        return std::nullopt;
    }
    int n = 0;
    if (EVP_DecryptUpdate(ctx.get(), nullptr, &n,
                          reinterpret_cast<const unsigned char*>(kMagic.data()),
                          static_cast<int>(kMagic.size())) != 1) {
        return std::nullopt;
    }
    Bytes plain(sealed.size() - header + 16);
    int written = 0;
    if (EVP_DecryptUpdate(ctx.get(), plain.data(), &written, sealed.data() + header,
                          static_cast<int>(sealed.size() - header)) != 1) {
        return std::nullopt;
    }
    // The expected tag must be in place before the final step, which compares against it.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize),
                            tag.data()) != 1) {
        return std::nullopt;
    }
    int last = 0;
    // Fails when the key, nonce, magic, ciphertext or tag do not belong together. The bytes
    // decrypted so far are unverified until this succeeds, so none are returned before it.
    if (EVP_DecryptFinal_ex(ctx.get(), plain.data() + written, &last) != 1) return std::nullopt;
    plain.resize(static_cast<size_t>(written + last));
    return plain;
}

}  // namespace

SecureStore& SecureStore::shared() {
    return os::shared<SecureStore>();
}

fs::path SecureStore::filePath() const {
    return os::Sandbox::shared().deviceRootPath("/private/var/Keychains/kestrelvale.secrets");
}

fs::path SecureStore::keyPath() const {
    return os::Sandbox::shared().deviceRootPath("/private/var/Keychains/device.key");
}

std::optional<std::map<std::string, std::string>> SecureStore::readLocked() const {
    std::map<std::string, std::string> secrets;
    auto sealed = readAll(filePath(), kSealedLimit);
    // errno must be read before any other call. An oversized file exists, so it is reported as
    // unusable rather than as an empty store.
    if (!sealed && errno == EFBIG) return std::nullopt;
    if (!sealed) return secrets;  // nothing stored yet
    auto key = deviceKey(keyPath());
    if (!key) return std::nullopt;
    auto plain = open(*key, *sealed);
    if (!plain) return std::nullopt;
    os::Value json = os::parseJSON(textOf(*plain));
    if (!json.is_object()) return std::nullopt;
    for (const auto& [name, value] : json.items()) {
        // One bad entry rejects the whole file: a partial map would be written back by the next
        // change and lose the rest.
        if (!value.is_string()) return std::nullopt;
        auto secret = Crypto::base64Decode(value.get<std::string>());
        if (!secret) return std::nullopt;
        secrets[name] = textOf(*secret);
        hold(secrets[name]);
    }
    return secrets;
}

bool SecureStore::writeLocked(const std::map<std::string, std::string>& secrets) const {
    // No secrets are stored as no file, which readLocked turns back into an empty map. The key
    // file stays for the next write.
    if (secrets.empty()) {
        return removed(filePath());
    }
    auto key = deviceKey(keyPath());
    if (!key) {
        // A missing key, or one that cannot be used (cut short, unreadable): the secrets sealed
        // under it are lost either way, so both are kept aside and a new key is made.
        std::error_code ec;
        if (fs::exists(keyPath(), ec)) {
            os::SystemLog::shared().write(
                "Secure store: the device key is unusable; making a new one.");
            keepAside(keyPath(), "unusable", "the unusable device key");
            keepAside(filePath(), "unreadable", "the secrets sealed under it");
        }
        key = Crypto::randomBytes(kKeySize);
        hold(textOf(*key));
        // The key reaches the disk before anything sealed under it, so an interruption here leaves
        // a key without secrets, not secrets without a key.
        if (!writePrivately(keyPath(), *key)) return false;
    }
    os::Value json = os::Value::object();
    // JSON strings hold text while a secret may be any bytes, hence base64: "abc" is stored as
    // "YWJj". Names go in as they are.
    for (const auto& [name, secret] : secrets) json[name] = Crypto::base64Encode(secret);
    auto sealed = seal(*key, bytesOf(json.dump()));
    return sealed && writePrivately(filePath(), *sealed);
}

bool SecureStore::set(const std::string& key, const std::string& secret) {
    std::lock_guard lock(mutex_);
    auto secrets = readLocked();
    if (!secrets) {
        os::SystemLog::shared().write(
            "Secure store: the stored secrets cannot be read; starting afresh.");
        // Moved now, because the write below puts a new file at the same path.
        keepAside(filePath(), "unreadable", "the unreadable secrets file");
        secrets.emplace();
    }
    hold(secret);
    (*secrets)[key] = secret;
    return writeLocked(*secrets);
}

// Null stands both for a name that is not stored and for a store that cannot be read.
std::optional<std::string> SecureStore::get(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto secrets = readLocked();
    if (!secrets) return std::nullopt;
    auto it = secrets->find(key);
    if (it == secrets->end()) return std::nullopt;
    return it->second;
}

bool SecureStore::remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto secrets = readLocked();
    // Leaves an unreadable file where it is; only set starts afresh.
    if (!secrets) return false;
    // A name that is not stored counts as removed, without rewriting the file.
    if (!secrets->erase(key)) return true;
    return writeLocked(*secrets);
}

// Needs neither the key nor readable contents, so it also clears a file that no longer opens.
bool SecureStore::removeAll() {
    std::lock_guard lock(mutex_);
    return removed(filePath());
}

}  // namespace services
