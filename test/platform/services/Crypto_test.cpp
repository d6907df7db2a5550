/*
 * Checks hex, base64, digests, AES-128-CBC and random bytes against known answers and against
 * input that must be refused. Parameterized suites run one vector or one malformed text per test,
 * while the digest tests loop over small tables. The AES tests share a key, an initialization
 * vector and a plaintext that are built anew for each test. Refusal shows as an empty optional, so
 * a test asserts that a result is present before it dereferences it.
 */
#include "services/Crypto.h"

#include <gtest/gtest.h>

#include "TestEnvironment.h"

namespace {

using services::Bytes;
using services::Crypto;

// Reads two digits at a time, so "2b7e" gives 0x2B, 0x7E. An odd last digit is dropped, because i
// + 1 must stay inside the text, and std::stoi throws on a pair such as "zz".
Bytes fromHex(std::string_view hex) {
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return out;
}

struct Vector {
    const char* input;
    const char* output;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Vector.
// Failures then show the input text instead of the raw bytes of two pointers.
void PrintTo(const Vector& v, std::ostream* os) {
    *os << '"' << v.input << '"';
}

class Base64Vectors : public kvtest::EnvironmentTest,
                      public ::testing::WithParamInterface<Vector> {};

TEST_P(Base64Vectors, EncodeAndDecode) {
    EXPECT_EQ(Crypto::base64Encode(std::string_view(GetParam().input)), GetParam().output);
    auto decoded = Crypto::base64Decode(GetParam().output);
    // The empty vector passes through here too: "" must decode to a present but empty value, not
    // to a refusal.
    ASSERT_TRUE(decoded);
    EXPECT_EQ(services::textOf(*decoded), GetParam().input);
}

// The last vector reaches past ASCII: its bytes B8 AD 3F end in six set bits, which is index 63
// and encodes as '/'. The seventh byte stands alone and so needs two padding characters.
INSTANTIATE_TEST_SUITE_P(Rfc4648, Base64Vectors,
                         ::testing::Values(Vector{"", ""}, Vector{"f", "Zg=="},
                                           Vector{"fo", "Zm8="}, Vector{"foo", "Zm9v"},
                                           Vector{"foob", "Zm9vYg=="}, Vector{"fooba", "Zm9vYmE="},
                                           Vector{"foobar", "Zm9vYmFy"},
                                           Vector{"\xC3\xA9\xE4\xB8\xAD?>", "w6nkuK0/Pg=="}));

class Base64Strict : public kvtest::EnvironmentTest,
                     public ::testing::WithParamInterface<const char*> {};

TEST_P(Base64Strict, RefusesAnythingOutsideTheAlphabet) {
    EXPECT_FALSE(Crypto::base64Decode(GetParam()));
}

// Covers missing padding, whitespace, the URL-safe characters '-' and '_', and padding in the
// wrong place. "Zm9vYg=A" and "Zm9vYg=\t" are eight characters long, so a check of the length
// alone would let them through.
INSTANTIATE_TEST_SUITE_P(Malformed, Base64Strict,
                         ::testing::Values("Zg=", "Zg", "Zg==\n", "Z g=", " Zm9v",
                                           "Zm9v!A==", "Zm9v-_==", "=Zg=", "Zg=a",
                                           "Z===", "Zm9vYg=A", "Zm9vYg=\t"));

class Digests : public kvtest::EnvironmentTest {};

TEST_F(Digests, Md5KnownVectors) {
    const Vector vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"}};
    // The input is streamed into the message because one test covers the whole table; EXPECT lets
    // the remaining vectors run after a mismatch.
    for (const auto& v : vectors) EXPECT_EQ(Crypto::hex(Crypto::md5(v.input)), v.output) << v.input;
}

TEST_F(Digests, Sha512KnownVectors) {
    const Vector vectors[] = {{"",
                               "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d"
                               "0d13c5d85f2b0ff8318d2877eec2f63b931bd"
                               "47417a81a538327af927da3e"},
                              {"abc",
                               "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a219"
                               "2992a274fc1a836ba3c23a3feebbd4"
                               "54d4423643ce80e2a9ac94fa54ca49f"}};
    for (const auto& v : vectors) {
        auto digest = Crypto::sha512(v.input);
        EXPECT_EQ(digest.size(), 64u);
        EXPECT_EQ(Crypto::hex(digest), v.output) << v.input;
    }
}

class Aes : public kvtest::EnvironmentTest {
  protected:
    // The CBC example of NIST SP 800-38A (F.2.1).
    Bytes key = fromHex("2b7e151628aed2a6abf7158809cf4f3c");
    Bytes iv = fromHex("000102030405060708090a0b0c0d0e0f");
    Bytes plain = fromHex(
        "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e5130c81c46a35ce411e5fbc1191a"
        "0a52eff69f2445df4f"
        "9b17ad2b417be66c3710");
};

TEST_F(Aes, KnownVectorAndRoundTrip) {
    auto cipher = Crypto::aes128CBC(Crypto::Operation::Encrypt, plain, key, iv);
    ASSERT_TRUE(cipher);
    // Four blocks of the known answer, then one block of PKCS#7 padding.
    ASSERT_EQ(cipher->size(), 80u);
    // The published example has no padding, so only the first 64 bytes can be compared with it.
    EXPECT_EQ(Crypto::hex(Bytes(cipher->begin(), cipher->begin() + 64)),
              "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b273bed6b8e3c1743b7116"
              "e69e22229516"
              "3ff1caa1681fac09120eca307586e1a7");
    auto back = Crypto::aes128CBC(Crypto::Operation::Decrypt, *cipher, key, iv);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, plain);
}

TEST_F(Aes, PaddingAndBadInput) {
    // PKCS#7 adds at least one byte, so empty input still fills a block of 16, and base64 turns
    // those into 6 groups of 4 characters, 24 in all. Seventeen bytes take 15 of padding and make
    // 32.
    auto empty = Crypto::aes128CBC(Crypto::Operation::Encrypt, {}, key, iv);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->size(), 16u);
    EXPECT_EQ(Crypto::base64Encode(*empty).size(), 24u);
    auto odd = Crypto::aes128CBC(Crypto::Operation::Encrypt, services::bytesOf("seventeen bytes!!"),
                                 key, iv);
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->size(), 32u);

    // AES-128 needs a 16-byte key and CBC a 16-byte initialization vector; one byte too few or
    // half a vector must be refused, not filled up.
    EXPECT_FALSE(Crypto::aes128CBC(Crypto::Operation::Encrypt, plain, Bytes(15, 1), iv));
    EXPECT_FALSE(Crypto::aes128CBC(Crypto::Operation::Encrypt, plain, key, Bytes(8, 0)));
    Bytes tampered = *odd;
    // A changed byte in the last cipher block garbles that whole block on decryption, so it no
    // longer ends in the fifteen 0x0F padding bytes.
    tampered.back() ^= 0x5A;
    EXPECT_FALSE(Crypto::aes128CBC(Crypto::Operation::Decrypt, tampered, key, iv));
    // Ten bytes are not a multiple of the 16-byte block.
    EXPECT_FALSE(Crypto::aes128CBC(Crypto::Operation::Decrypt, Bytes(10, 0), key, iv));
}

TEST_F(Aes, RandomBytesDiffer) {
    auto a = Crypto::randomBytes(16), b = Crypto::randomBytes(16);
    EXPECT_EQ(a.size(), 16u);
    EXPECT_NE(a, b);
}

}  // namespace
