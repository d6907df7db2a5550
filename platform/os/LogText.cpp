#include "os/LogText.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "os/EnvironmentSlot.h"
#include "os/Format.h"
#include "os/LogSecrets.h"
#include "os/Utf8.h"
#include "os/Value.h"

namespace os {

namespace {

constexpr std::string_view kRedacted = "<redacted>";

bool isLower(char c) {
    return c >= 'a' && c <= 'z';
}
bool isUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isHex(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool isNameChar(char c) {
    return isLower(c) || isUpper(c) || isDigit(c) || c == '_' || c == '-';
}
bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
char lowered(char c) {
    return isUpper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view text, std::string_view lowerCase) {
    if (text.size() != lowerCase.size()) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (lowered(text[i]) != lowerCase[i]) return false;
    return true;
}

// "%xy" at `at`, with xy as given (lower case) or any hex digits when empty.
bool percentEscapeAt(std::string_view text, size_t at, std::string_view hex = {}) {
    if (at + 3 > text.size() || text[at] != '%') return false;
    if (hex.empty()) return isHex(text[at + 1]) && isHex(text[at + 2]);
    return lowered(text[at + 1]) == hex[0] && lowered(text[at + 2]) == hex[1];
}

// --- Names ---

// Names that mark a secret wherever they appear in a longer name, compared without case, '_' or
// '-' ("userPassword", "atm_token", "X-Session-Id", "Set-Cookie").
constexpr std::string_view kSecretParts[] = {
    "password", "passwd", "passcode", "passphrase", "pwd", "entrancecode", "token", "secret",
    "apikey", "cipherkey", "aeskey", "privatekey", "accesskey", "session", "sessid", "cookie",
    "credential", "authorization", "bearer", "jwt", "signature", "csrf", "xsrf", "licensekey",
    "licencekey",
    // Passwords in the app's other languages: "Kennwort", "mot_de_passe" and "motDePasse",
    // "contrasena", "sifre", "mat_khau" (also with their marks: "contraseña", "şifre", "mật_khẩu",
    // which nameKey() takes off).
    "kennwort", "motdepasse", "contrasena", "sifre", "matkhau",
    // Codes mailed or texted to prove an address ("activate_code", "verificationCode").
    "activatecode", "activationcode", "verifycode", "verificationcode", "confirmcode",
    "confirmationcode", "smscode", "authcode",
    // Keys named for what they do, and what a wallet or a card holds.
    "masterkey", "encryptionkey", "secretkey", "signingkey", "hmac", "mnemonic", "cardnumber",
    // What recovers or guards an account: codes kept aside, a security question's answer.
    "recoverycode", "backupcode", "securitycode", "securityanswer",
    // What opens a phone, a SIM or a locked device ("access_code", "sim_unlock_code").
    "accesscode", "unlockcode", "imeilockcode"};
// Words that hold "secret" and keep none ("secretary", "secret_santa"): taken out of a name before
// its parts are looked for, so "secretary_token" is still a token's.
constexpr std::string_view kWordsAroundSecret[] = {"secretary", "secretaries", "secretariat",
                                                   "secretion", "secretsanta"};
// The password's, a token's and a key's names in the app's languages written in their own
// letters, found anywhere in a name ("новый_пароль", "登录密码"), compared by nameKey().
constexpr std::string_view kSecretPartsBeyondAscii[] = {
    "пароль", "密码", "密碼", "パスワード", "비밀번호", "암호", "비번", "暗証番号", "口令", "токен",
    "令牌", "トークン", "토큰", "密钥", "密鑰", "秘密鍵", "비밀키",
    // A passcode, and a code sent to prove who one is.
    "パスコード", "验证码", "인증번호"};
// Secret names written as several words ("mot de passe: x", "Mật khẩu: x"), compared by
// nameKey() word by word.
constexpr std::string_view kSecretPhrases[] = {"mot de passe", "mật khẩu"};
// Short names that mark a secret only as a word of their own ("pin", "userPIN", "otp_code", "pw"),
// not inside other words ("shipping", "footprint"); "pass" has its own rule below.
// "auth" and "tok" stand for a token only as words ("auth", "x-auth", "refresh_tok"), never inside
// others ("author", "Ladeprotokoll"); so do "nonce" ("announce"), "salt" ("salty", "basalt") and
// the password's "parola" and "parol" ("parole", "parolaccia").
// "key" and its words in the app's languages, and the names of digests, signatures, seeds and a
// card's or a person's numbers, a pre-shared key's ("psk") and a private key's ("pkey"), are
// secrets only as words of their own ("api_key", "masterKey", "hash", "sig"), never inside others
// ("keyboard", "monkey", "hashtag", "signal").
constexpr std::string_view kSecretWords[] = {
    "pin",     "pincode", "otp",    "totp", "hotp", "pw",   "auth", "tok",  "nonce", "cnonce",
    "salt",    "parol",   "parola", "key",  "keys", "hash", "sig",  "seed", "clave", "chiave",
    "anahtar", "cvv",     "cvc",    "iban", "ssn",  "psk",  "pkey", "puk"};
// Such words written beyond ASCII, compared by nameKey().
constexpr std::string_view kSecretWordsBeyondAscii[] = {"ключ", "schlüssel", "clé", "khóa"};
// "pass" opening a name before one of these words, or fused with one, speaks of a test's pass
// ("PASS_VALUE", "passCount", "passrate"); before any other ("pass_key", "passHash"), alone
// ("user_pass") or after another word ("user_pass_value") it is a password's.
constexpr std::string_view kTestPassWords[] = {"value", "values", "count", "rate",  "ratio",
                                               "line",  "list",   "score", "times", "threshold"};
// Words that begin or end with "pass" and speak of no password, in the app's languages too (a
// test's title before a colon reads as a name); any other such word ("dbpass", "userpass",
// "passkey") is one.
constexpr std::string_view kWordsAroundPass[] = {
    "compass",    "encompass", "bypass",   "surpass",   "trespass", "overpass",    "underpass",
    "notpass",    "passed",    "passes",   "passing",   "passage",  "passages",    "passenger",
    "passengers", "passive",   "passport", "passports", "passable", "passthrough", "passover",
    "passerby",   "passion",   "kompass",  "passe",     "passer",   "passen",      "passt",
    "passiert",   "passa",     "passo",    "passato",   "passata",  "passare"};

bool equalsAnyIgnoringCase(std::string_view word, std::span<const std::string_view> words) {
    return std::ranges::any_of(words,
                               [&](std::string_view w) { return equalsIgnoringCase(word, w); });
}

// A word of a name that marks a password: "pass" itself, or a word that begins or ends with it.
// `first`: the word opens the name, where "pass" before or fused with a test's figure is that
// figure's name.
bool isPasswordWord(std::string_view word, std::string_view next, bool first) {
    constexpr std::string_view pass = "pass";
    if (word.size() < pass.size()) return false;
    const bool begins = equalsIgnoringCase(word.substr(0, pass.size()), pass);
    const bool ends = equalsIgnoringCase(word.substr(word.size() - pass.size()), pass);
    if (!begins && !ends) return false;
    if (equalsAnyIgnoringCase(word, kWordsAroundPass)) return false;
    if (first && begins) {
        const std::string_view figure =
            word.size() == pass.size() ? next : word.substr(pass.size());
        if (equalsAnyIgnoringCase(figure, kTestPassWords)) return false;
    }
    return true;
}

std::string folded(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (char c : name)
        if (c != '_' && c != '-') out += lowered(c);
    return out;
}

bool hasSecretPart(std::string foldedName) {
    for (std::string_view word : kWordsAroundSecret) {
        size_t at = 0;
        while ((at = foldedName.find(word)) != std::string::npos)
            foldedName.replace(at, word.size(), word.size(), ' ');
    }
    for (std::string_view part : kSecretParts)
        if (foldedName.find(part) != std::string::npos) return true;
    return false;
}

bool isAscii(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A name written beyond ASCII as it is compared: case folded, compatibility forms taken as their
// letters (full-width "ｐａｓｓ", half-width katakana), marks taken off ("contraseña" and "şifre"
// as "contrasena" and "sifre", also when written with combining marks), '_' and '-' left out.
std::string nameKey(std::string_view name) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* decompose = icu::Normalizer2::getNFKDInstance(status);
    const icu::Normalizer2* compose = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return folded(name);
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
    const icu::UnicodeString parts = decompose->normalize(text.foldCase(), status);
    icu::UnicodeString bare;
    for (int32_t i = 0; i < parts.length(); i = parts.moveIndex32(i, 1)) {
        const UChar32 c = parts.char32At(i);
        if (c != '_' && c != '-' && (U_GET_GC_MASK(c) & U_GC_MN_MASK) == 0) bare.append(c);
    }
    std::string out;
    compose->normalize(bare, status).toUTF8String(out);
    return U_FAILURE(status) ? folded(name) : out;
}

bool hasSecretPartBeyondAscii(const std::string& key) {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> out;
        for (std::string_view part : kSecretPartsBeyondAscii) out.push_back(nameKey(part));
        return out;
    }();
    return std::ranges::any_of(
        keys, [&](const std::string& part) { return key.find(part) != std::string::npos; });
}

// Whether the character at `at` (a byte of it) is written in another script than Latin: a
// letter with a mark ("ä", "ñ") or a combining mark belongs to the Latin word it stands in.
bool isOtherScriptAt(std::string_view text, size_t at) {
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    const Utf8Letter letter = utf8LetterAt(text, at);
    if (!letter.valid) return false;
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(static_cast<UChar32>(letter.codePoint), &status);
    return U_SUCCESS(status) && script != USCRIPT_LATIN && script != USCRIPT_INHERITED &&
           script != USCRIPT_COMMON;
}

bool isSecretWordBeyondAscii(std::string_view word) {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> out;
        for (std::string_view w : kSecretWordsBeyondAscii) out.push_back(nameKey(w));
        return out;
    }();
    return std::ranges::find(keys, nameKey(word)) != keys.end();
}

// Words of a name: split at '_' and '-', between letters and digits, where camel case starts
// a word ("userPIN" -> user PIN, "PINCode" -> PIN Code), and where ASCII meets another script
// ("用户pin" -> 用户 pin).
std::vector<std::string_view> wordsOf(std::string_view name) {
    auto startsWord = [&](size_t i) {
        const char before = name[i - 1], c = name[i];
        const bool asciiBefore = static_cast<unsigned char>(before) < 0x80;
        if (asciiBefore != (static_cast<unsigned char>(c) < 0x80))
            return isOtherScriptAt(name, asciiBefore ? i : i - 1);
        if (isDigit(before) != isDigit(c)) return true;
        if (isLower(before) && isUpper(c)) return true;
        return isUpper(before) && isUpper(c) && i + 1 < name.size() && isLower(name[i + 1]);
    };
    std::vector<std::string_view> words;
    for (size_t i = name.find_first_not_of("_-"); i != std::string_view::npos;) {
        size_t end = i + 1;
        while (end < name.size() && name[end] != '_' && name[end] != '-' && !startsWord(end)) ++end;
        words.push_back(name.substr(i, end - i));
        i = name.find_first_not_of("_-", end);
    }
    // A constant's "k" ("kPassScore") comes before the name's first word.
    if (!words.empty() && words.front() == "k") words.erase(words.begin());
    return words;
}

bool hasSecretWord(std::span<const std::string_view> words, bool checkRule) {
    for (size_t w = 0; w < words.size(); ++w) {
        const std::string_view word = words[w];
        const std::string_view next = w + 1 < words.size() ? words[w + 1] : std::string_view();
        if (!checkRule && isPasswordWord(word, next, w == 0)) return true;
        for (std::string_view secret : kSecretWords)
            if (equalsIgnoringCase(word, secret)) return true;
        if (!isAscii(word) && isSecretWordBeyondAscii(word)) return true;
    }
    return false;
}

// A figure about secrets: a count ("signature_count_total", "tokenCount"), an age
// ("password_age_days") or a flag ("password_changed"). A secret's name followed only by such
// words is a figure, as "pass" before one is a test's; any other word after it ("password_new",
// "token_value") leaves it a secret.
constexpr std::string_view kFigureWords[] = {
    "count",   "counts",  "total",   "totals",  "age",     "ages",    "days",    "hours",
    "minutes", "seconds", "changed", "expired", "expires", "enabled", "disabled"};
bool isFigureOfSecrets(std::span<const std::string_view> words) {
    return words.size() > 1 && std::ranges::all_of(words.subspan(1), [](std::string_view word) {
               return equalsAnyIgnoringCase(word, kFigureWords);
           });
}

// `assigned`: the name is followed by '=' (a query or form parameter), where a bare "code" is the
// authorization code of a sign-in callback; "code": in a reply is a status and stays.
bool isSecretToken(std::string_view name, bool assigned) {
    if (assigned && equalsIgnoringCase(name, "code")) return true;
    const std::vector<std::string_view> words = wordsOf(name);
    if (isFigureOfSecrets(words)) return false;
    // The app's check rules ("kCheckRuleVibratorPassThreshold") are all test figures.
    if (hasSecretWord(words, name.starts_with("kCheck"))) return true;
    if (isAscii(name)) return hasSecretPart(folded(name));
    const std::string key = nameKey(name);
    return hasSecretPart(key) || hasSecretPartBeyondAscii(key);
}

// Bytes of the name character at `at`: an ASCII letter, digit, '_' or '-', or a letter, digit or
// mark of any script ("пароль", "密码", "mật_khẩu"); 0 for anything else.
size_t nameCharBytes(std::string_view text, size_t at) {
    const auto first = static_cast<unsigned char>(text[at]);
    if (first < 0x80) return isNameChar(text[at]) ? 1 : 0;
    const Utf8Letter letter = utf8LetterAt(text, at);
    if (!letter.valid) return 0;
    const auto c = static_cast<UChar32>(letter.codePoint);
    return u_isalnum(c) || (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0 ? letter.length : 0;
}

// Where the name that starts at `start` ends.
size_t nameEnd(std::string_view text, size_t start) {
    size_t i = start;
    while (i < text.size()) {
        const size_t bytes = nameCharBytes(text, i);
        if (bytes == 0) break;
        i += bytes;
    }
    return i;
}

// Whether the name [start, end) of `text` closes a secret name of several words: the words before
// it stand there, each a blank or more apart ("mot de passe").
bool closesSecretPhrase(std::string_view text, size_t start, std::string_view name) {
    // Each phrase's words, compared by nameKey().
    static const std::vector<std::vector<std::string>> phrases = [] {
        std::vector<std::vector<std::string>> out;
        for (std::string_view phrase : kSecretPhrases) {
            std::vector<std::string>& words = out.emplace_back();
            for (size_t at = 0; at <= phrase.size();) {
                const size_t blank = std::min(phrase.find(' ', at), phrase.size());
                words.push_back(nameKey(phrase.substr(at, blank - at)));
                at = blank + 1;
            }
        }
        return out;
    }();
    // Most names are ASCII and are read as such; only a name in other letters goes to ICU.
    const std::string key = isAscii(name) ? folded(name) : nameKey(name);
    for (const auto& words : phrases) {
        if (key != words.back()) continue;
        size_t at = start;
        bool closes = true;
        for (size_t w = words.size() - 1; closes && w-- > 0;) {
            size_t end = at;
            while (end > 0 && isBlank(text[end - 1])) --end;
            // The whole word before the blanks, however its letters are written (in another case,
            // with their marks composed otherwise).
            size_t begin = end;
            while (begin > 0) {
                size_t first = begin - 1;
                while (first > 0 && (static_cast<unsigned char>(text[first]) & 0xC0) == 0x80)
                    --first;
                if (nameCharBytes(text, first) == 0) break;
                begin = first;
            }
            closes =
                begin < end && end < at && nameKey(text.substr(begin, end - begin)) == words[w];
            at = begin;
        }
        if (closes) return true;
    }
    return false;
}

// "key" in a statement's condition or assignment ("WHERE key='APP_VERSION'", "AND key=?") is
// the column of the app's tables that names a setting, not a key: the word before it is one of
// SQL's.
constexpr std::string_view kSqlWordsBeforeAColumn[] = {"where", "and", "or", "set", "on"};
bool isKeyColumn(std::string_view text, size_t start, std::string_view name) {
    if (!equalsIgnoringCase(name, "key")) return false;
    size_t end = start;
    while (end > 0 && isBlank(text[end - 1])) --end;
    if (end == start) return false;
    size_t begin = end;
    while (begin > 0 && isNameChar(text[begin - 1])) --begin;
    return equalsAnyIgnoringCase(text.substr(begin, end - begin), kSqlWordsBeforeAColumn);
}

// Headers whose whole value is a secret, spaces and all ("Authorization: Basic x", "Cookie: a=b;
// c=d").
bool isSecretHeader(std::string_view name) {
    const std::string f = folded(name);
    return f.find("authorization") != std::string::npos || f.find("cookie") != std::string::npos;
}

// The name token [start, end) without the escape in front of it: "%3Dpin" is "=pin" URL-encoded,
// "\npassword" a JSON-escaped new line before "password".
std::string_view nameAt(std::string_view text, size_t start, size_t end) {
    std::string_view name = text.substr(start, end - start);
    if (start > 0 && text[start - 1] == '%' && name.size() > 2 && isHex(name[0]) && isHex(name[1]))
        return name.substr(2);
    if (start > 0 && text[start - 1] == '\\' && name.size() > 1) {
        if (std::string_view("ntrbf").find(name[0]) != std::string_view::npos)
            return name.substr(1);
        if (name[0] == 'u' && name.size() > 5 && isHex(name[1]) && isHex(name[2]) &&
            isHex(name[3]) && isHex(name[4]))
            return name.substr(5);
    }
    return name;
}

// --- Quotes ---

// A quote nests as deep as the backslashes before it say: none for a quote of the text itself,
// one (\") for JSON text inside a JSON string, three (\\\") one level deeper. An even number of
// backslashes escape each other, so the quote belongs to the level the rest says.
int quoteLevel(size_t backslashes) {
    int level = 0;
    while (backslashes % 2 == 1) {
        backslashes = (backslashes - 1) / 2;
        ++level;
    }
    return level;
}

struct Quote {
    size_t end = 0;  // just past the quote
    int level = 0;
    bool encoded = false;  // "%22"
};

std::optional<Quote> quoteAt(std::string_view text, size_t at) {
    if (percentEscapeAt(text, at, "22")) return Quote{at + 3, 0, true};
    size_t q = at;
    while (q < text.size() && text[q] == '\\') ++q;
    if (q < text.size() && text[q] == '"') return Quote{q + 1, quoteLevel(q - at), false};
    return std::nullopt;
}

// --- Values ---

struct Separator {
    size_t valueStart = 0;
    bool assigned = false;       // '=' rather than ':'
    bool encoded = false;        // URL-encoded: "%3D", "%3A" or a "%22" quote
    std::string_view nameQuote;  // the quote that closed the name (a JSON member), if any
    int level = 0;               // of that quote
};

constexpr std::string_view kFullWidthColon = "\xEF\xBC\x9A";

// What follows a name when it is given a value: an optional closing quote, '=' or ':' (or their
// URL-encoded forms) between blanks, and something.
std::optional<Separator> separatorAfter(std::string_view text, size_t at) {
    Separator s;
    if (auto quote = quoteAt(text, at)) {
        s.nameQuote = text.substr(at, quote->end - at);
        s.level = quote->level;
        s.encoded = quote->encoded;
        at = quote->end;
    }
    while (at < text.size() && isBlank(text[at])) ++at;
    if (at < text.size() && (text[at] == ':' || text[at] == '=')) {
        s.assigned = text[at] == '=';
        ++at;
    } else if (text.compare(at, kFullWidthColon.size(), kFullWidthColon) == 0) {
        at += kFullWidthColon.size();  // "密码：…" as Chinese and Japanese write it
    } else if (percentEscapeAt(text, at, "3d") || percentEscapeAt(text, at, "3a")) {
        s.assigned = lowered(text[at + 2]) == 'd';
        s.encoded = true;
        at += 3;
    } else {
        return std::nullopt;
    }
    while (at < text.size() && isBlank(text[at])) ++at;
    if (at >= text.size()) return std::nullopt;
    s.valueStart = at;
    return s;
}

// "Pass:2" in a check's line of figures ("Flash:ON\tOld Bright:0\tNew Bright:191\tPass:2") is its
// count of passes: "pass" alone before a colon, given a whole number too short to be a secret (as
// LogSecrets takes it) or a verdict word, that ends where the figure does. Any longer value, or
// one assigned with '=' (a form's, a query's), is a password.
constexpr std::string_view kVerdicts[] = {"true", "false", "yes", "no"};
bool isPassFigure(std::string_view text, std::string_view name, const Separator& s) {
    if (s.assigned || s.encoded || !equalsIgnoringCase(name, "pass")) return false;
    size_t end = s.valueStart;
    while (end < text.size() && isNameChar(text[end])) ++end;
    // Written plainly, a value runs on past blanks and commas; a JSON value ends at them.
    const std::string_view ends = s.nameQuote.empty() ? "\t\r\n" : " \t\r\n,}]";
    if (end < text.size() && ends.find(text[end]) == std::string_view::npos) return false;
    const std::string_view value = text.substr(s.valueStart, end - s.valueStart);
    const std::string_view digits = value.starts_with('-') ? value.substr(1) : value;
    const bool number = !digits.empty() && value.size() < LogSecrets::kMinBytes &&
                        std::ranges::all_of(digits, isDigit);
    return number || equalsAnyIgnoringCase(value, kVerdicts);
}

// Replace [from, to) with `with`; the scan goes on at `to`.
struct Replacement {
    size_t from = 0, to = 0;
    std::string with;
};

// A quoted value: up to its closing quote of the same level, or where an outer string or the
// line ends.
Replacement quotedValue(std::string_view text, size_t start, const Quote& open) {
    const std::string_view delimiter = text.substr(start, open.end - start);
    const std::string redacted(kRedacted);
    size_t j = open.end;
    while (j < text.size()) {
        const char c = text[j];
        if (c == '\r' || c == '\n') break;
        if (open.encoded) {
            if (percentEscapeAt(text, j, "22")) return {open.end, j + 3, redacted + "%22"};
            if (c == '"' || c == '&' || isBlank(c)) break;
            ++j;
            continue;
        }
        if (c != '\\' && c != '"') {
            ++j;
            continue;
        }
        size_t q = j;
        while (q < text.size() && text[q] == '\\') ++q;
        if (q < text.size() && text[q] == '"') {
            const int level = quoteLevel(q - j);
            if (level == open.level) return {open.end, q + 1, redacted + std::string(delimiter)};
            if (level < open.level) break;  // the string this value was written in has ended
            j = q + 1;
        } else {
            j = q;
        }
    }
    return {open.end, j, redacted};
}

// An object or array given to a secret member, brackets matched outside its strings.
Replacement containerValue(std::string_view text, const Separator& s) {
    const std::string quoted =
        std::string(s.nameQuote) + std::string(kRedacted) + std::string(s.nameQuote);
    size_t depth = 0;
    bool inString = false;
    size_t j = s.valueStart;
    while (j < text.size()) {
        const char c = text[j];
        if (c == '\\' || c == '"') {
            size_t q = j;
            while (q < text.size() && text[q] == '\\') ++q;
            if (q < text.size() && text[q] == '"') {
                const int level = quoteLevel(q - j);
                if (level < s.level) break;
                if (level == s.level) inString = !inString;
                j = q + 1;
            } else {
                j = q;
            }
            continue;
        }
        if (!inString && (c == '{' || c == '[')) ++depth;
        if (!inString && (c == '}' || c == ']') && --depth == 0)
            return {s.valueStart, j + 1, quoted};
        ++j;
    }
    return {s.valueStart, j, quoted};
}

std::optional<Replacement> bareValue(std::string_view text, const Separator& s, bool header) {
    // "password: hunter 2" written plainly: the value is the rest of the line, blanks and all, as
    // a header's is. Assignments ("pin=1 x=2") and JSON members end at their usual delimiters.
    header = header || (!s.assigned && !s.encoded && s.nameQuote.empty());
    size_t j = s.valueStart;
    for (; j < text.size(); ++j) {
        const char c = text[j];
        if (c == '\\') {
            // An escaped quote ends a value inside JSON text in a string; other backslashes are
            // part of the value.
            size_t q = j;
            while (q < text.size() && text[q] == '\\') ++q;
            if (q < text.size() && text[q] == '"') break;
            j = q - 1;
            continue;
        }
        if (c == '\r' || c == '\n' || c == '"') break;
        if (s.encoded && (percentEscapeAt(text, j, "26") || percentEscapeAt(text, j, "22"))) break;
        if (c == '&' && (s.assigned || !header)) break;
        if (!header && (isBlank(c) || c == ';' || c == ',' || c == '}' || c == ']')) break;
    }
    if (j == s.valueStart) return std::nullopt;
    // A bare JSON value becomes a string, so that the member stays valid JSON.
    std::string with = s.nameQuote.empty() ? std::string(kRedacted)
                                           : std::string(s.nameQuote) + std::string(kRedacted) +
                                                 std::string(s.nameQuote);
    return Replacement{s.valueStart, j, std::move(with)};
}

std::optional<Replacement> valueOf(std::string_view text, const Separator& s, bool header) {
    if (auto quote = quoteAt(text, s.valueStart)) return quotedValue(text, s.valueStart, *quote);
    const char first = text[s.valueStart];
    if (!s.nameQuote.empty() && !s.encoded && (first == '{' || first == '['))
        return containerValue(text, s);
    return bareValue(text, s, header);
}

// "Bearer <token>" anywhere.
std::optional<Replacement> bearerToken(std::string_view text, size_t at) {
    size_t j = at;
    while (j < text.size() && isBlank(text[j])) ++j;
    if (j == at) return std::nullopt;
    const size_t start = j;
    auto isTokenChar = [](char c) {
        return isNameChar(c) || c == '.' || c == '~' || c == '+' || c == '/' || c == '=';
    };
    while (j < text.size() && isTokenChar(text[j])) ++j;
    if (j == start) return std::nullopt;
    return Replacement{start, j, std::string(kRedacted)};
}

// The password of "scheme://user:password@host", `at` just past "://".
std::optional<Replacement> urlPassword(std::string_view text, size_t at) {
    size_t colon = std::string_view::npos;
    for (size_t j = at; j < text.size(); ++j) {
        const char c = text[j];
        if (c == '@') {
            if (colon == std::string_view::npos) return std::nullopt;
            return Replacement{colon + 1, j, std::string(kRedacted)};
        }
        if (c == '/' || c == '?' || c == '#' || c == '"' || c == '\\' || c == '\r' || c == '\n' ||
            isBlank(c))
            return std::nullopt;
        if (c == ':' && colon == std::string_view::npos) colon = j;
    }
    return std::nullopt;
}

// Collects the output of the JSON writer up to a limit and counts the rest.
class BoundedOutput : public nlohmann::detail::output_adapter_protocol<char> {
  public:
    BoundedOutput(std::string& out, size_t limit) : out_(out), limit_(limit) {}
    void write_character(char c) override { write_characters(&c, 1); }
    void write_characters(const char* s, std::size_t length) override {
        const size_t room = out_.size() < limit_ ? limit_ - out_.size() : 0;
        out_.append(s, std::min(room, length));
        total_ += length;
    }
    size_t total() const { return total_; }

  private:
    std::string& out_;
    size_t limit_;
    size_t total_ = 0;
};

std::string clipped(std::string text, size_t total, size_t limit) {
    if (total <= limit) return text;
    size_t cut = std::min(limit, text.size());
    // Never half a UTF-8 character: continuation bytes go with the character they belong to.
    while (cut > 0 && cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    text.resize(cut);
    return text + format("\xE2\x80\xA6 %lu bytes more", static_cast<unsigned long>(total - cut));
}

// Whether any name in the text could mark a secret: every branch below needs one of these words
// in the text folded as names are, so the common line is passed on without a look at each name.
bool mayHoldSecret(std::string_view text) {
    // Plain loops: this runs on every log line, also in unoptimised builds.
    std::string folded(text.size(), '\0');
    char* out = folded.data();
    bool beyondAscii = false;
    for (char c : text) {
        if (c != '_' && c != '-') *out++ = lowered(c);
        beyondAscii = beyondAscii || static_cast<unsigned char>(c) >= 0x80;
    }
    // A name in other letters ("пароль", "ŞİFRE") is found only by the scan.
    if (beyondAscii) return true;
    folded.resize(static_cast<size_t>(out - folded.data()));
    for (std::string_view word : {std::string_view("://"), std::string_view("code"),
                                  std::string_view("bearer"), std::string_view("pass")})
        if (folded.find(word) != std::string::npos) return true;
    for (std::string_view word : kSecretParts)
        if (folded.find(word) != std::string::npos) return true;
    for (std::string_view word : kSecretWords)
        if (folded.find(word) != std::string::npos) return true;
    return false;
}

// The secrets marked by a name: members, assignments, headers, bearer tokens, URL passwords.
std::string redactNamedSecrets(std::string_view text) {
    if (!mayHoldSecret(text)) return std::string(text);
    std::string out;
    bool changed = false;
    size_t copied = 0;  // text before this is in `out`
    size_t i = 0;
    while (i < text.size()) {
        const size_t start = i;
        i = nameEnd(text, start);
        if (i == start) {
            ++i;
            continue;
        }
        const std::string_view name = nameAt(text, start, i);
        std::optional<Replacement> replacement;
        if (text.compare(i, 3, "://") == 0) {
            replacement = urlPassword(text, i + 3);
        } else if (auto separator = separatorAfter(text, i);
                   separator &&
                   (isSecretToken(name, separator->assigned) ||
                    closesSecretPhrase(text, start, name)) &&
                   !isPassFigure(text, name, *separator) && !isKeyColumn(text, start, name)) {
            replacement = valueOf(text, *separator, isSecretHeader(name));
        } else if (equalsIgnoringCase(name, "bearer")) {
            replacement = bearerToken(text, i);
        }
        if (!replacement) continue;
        if (!changed) out.reserve(text.size() + 16);
        changed = true;
        out.append(text.substr(copied, replacement->from - copied));
        out += replacement->with;
        copied = i = replacement->to;
    }
    if (!changed) return std::string(text);
    out.append(text.substr(copied));
    return out;
}

}  // namespace

std::string redactSecrets(std::string_view text) {
    if (const LogSecrets* secrets = EnvironmentSlot<LogSecrets>::madeIfAny())
        return redactNamedSecrets(secrets->scrub(text, kRedacted));
    return redactNamedSecrets(text);
}

bool isSecretName(std::string_view name) {
    // A name of several words ("mot de passe") read as one.
    if (name.find(' ') != std::string_view::npos) {
        std::string joined;
        for (char c : name)
            if (!isBlank(c)) joined += c;
        const std::string key = nameKey(joined);
        if (hasSecretPart(key) || hasSecretPartBeyondAscii(key)) return true;
    }
    size_t i = 0;
    while (i < name.size()) {
        const size_t start = i;
        i = nameEnd(name, start);
        if (i == start) {
            ++i;
            continue;
        }
        if (isSecretToken(nameAt(name, start, i), false)) return true;
    }
    return false;
}

std::string clipForLog(std::string_view text, size_t limit) {
    if (text.size() <= limit) return std::string(text);
    return clipped(std::string(text.substr(0, limit + 4)), text.size(), limit);
}

std::string dumpForLog(const Value& value, size_t limit) {
    std::string out;
    // A few bytes beyond the limit let the cut find the end of a character.
    auto output = std::make_shared<BoundedOutput>(out, limit + 4);
    nlohmann::detail::serializer<Value> writer(output, ' ', Value::error_handler_t::replace);
    writer.dump(value, true, false, 4);
    return clipped(std::move(out), output->total(), limit);
}

}  // namespace os
