// What goes into a log: secrets redacted in every form they are written in, long texts cut.
#include "os/LogText.h"

#include <gtest/gtest.h>

#include <string>

#include "os/Value.h"

namespace {

struct RedactionCase {
    const char* name;
    std::string text;
    std::string redacted;
};

TEST(LogTextTest, SecretsAreRedactedInEveryFormTheyAreWrittenIn) {
    const RedactionCase cases[] = {
        // JSON members, quoted and bare, and everything around them kept.
        {"json member", R"({"account":"ann@example.com","password":"hunter2"})",
         R"({"account":"ann@example.com","password":"<redacted>"})"},
        {"json member with spaces", "{\n    \"userToken\": \"q1w2e3\",\n    \"n\": 1\n}",
         "{\n    \"userToken\": \"<redacted>\",\n    \"n\": 1\n}"},
        {"bare json value", R"({"pin":1234,"n":1})", R"({"pin":"<redacted>","n":1})"},
        {"entrance code", R"({"ENTRANCE_CODE":"731946","UUID":"D-1"})",
         R"({"ENTRANCE_CODE":"<redacted>","UUID":"D-1"})"},
        {"escaped quote in a secret", R"({"password":"a\"b","x":1})",
         R"({"password":"<redacted>","x":1})"},
        {"object given to a secret", R"({"credential":{"user":"ann","key":"}"},"n":2})",
         R"({"credential":"<redacted>","n":2})"},
        {"cut short inside a secret", R"({"password":"hunt)", R"({"password":"<redacted>)"},
        // JSON text inside a JSON string, one and two levels down.
        {"json inside json", R"({"payload":"{\"password\":\"hunter2\",\"user\":\"ann\"}"})",
         R"({"payload":"{\"password\":\"<redacted>\",\"user\":\"ann\"}"})"},
        {"escaped quote one level down", R"({"p":"{\"token\":\"a\\\"b\",\"n\":1}"})",
         R"({"p":"{\"token\":\"<redacted>\",\"n\":1}"})"},
        {"json inside json inside json", R"({"a":"{\"b\":\"{\\\"otp\\\":\\\"556677\\\"}\"}"})",
         R"({"a":"{\"b\":\"{\\\"otp\\\":\\\"<redacted>\\\"}\"}"})"},
        {"bare value one level down", R"({"a":"{\"pin\":1234}"})",
         R"({"a":"{\"pin\":\"<redacted>\"}"})"},
        // Assignments, query strings and URL-encoded text.
        {"query string", "token=s3cr3tT0ken&user=ann&atmToken=abc123",
         "token=<redacted>&user=ann&atmToken=<redacted>"},
        {"assignment with spaces", "userToken = q1w2e3; uuid = 42",
         "userToken = <redacted>; uuid = 42"},
        {"key name", "api_key: K-9981", "api_key: <redacted>"},
        {"backslashes in a value", R"(password=\\srv\share&x=1)", R"(password=<redacted>&x=1)"},
        {"quoted assignment", R"(secret="top secret" next)", R"(secret="<redacted>" next)"},
        {"session in a url", "GET https://x.example/a?session_id=77aa&lang=en",
         "GET https://x.example/a?session_id=<redacted>&lang=en"},
        {"url-encoded query",
         "https://x.example/cb?next=%2Flogin%3Fpassword%3Dhunter2%26user%3Dann",
         "https://x.example/cb?next=%2Flogin%3Fpassword%3D<redacted>%26user%3Dann"},
        {"url-encoded json", "q=%7B%22pin%22%3A%221234%22%7D",
         "q=%7B%22pin%22%3A%22<redacted>%22%7D"},
        {"opened sign-in url", "Url:fb0://authorize#access_token=EAAB99&expires_in=5183999",
         "Url:fb0://authorize#access_token=<redacted>&expires_in=5183999"},
        {"password in a url", "GET https://ann:hunter2@api.example:8443/x?y=1",
         "GET https://ann:<redacted>@api.example:8443/x?y=1"},
        {"port in a url", "GET https://api.example:8443/x@y", "GET https://api.example:8443/x@y"},
        {"authorization code of a callback", "kv://signin?code=4/0Ad-xyz&state=s1",
         "kv://signin?code=<redacted>&state=s1"},
        // Headers and bearer tokens.
        {"authorization header", "Authorization: Basic dXNlcjpwYXNz", "Authorization: <redacted>"},
        {"authorization member", R"({"Authorization":"Bearer eyJhbGciOi.J9"})",
         R"({"Authorization":"<redacted>"})"},
        {"cookie header", "Cookie: sid=abc; theme=dark\nnext line",
         "Cookie: <redacted>\nnext line"},
        {"bearer token alone", "sent with Bearer abc.def-ghi to the API",
         "sent with Bearer <redacted> to the API"},
        // Names that mark secrets, in their usual spellings.
        {"names", R"({"credentials":"u:p","userPIN":"0000","X-Session-Id":"s-1","PINCode":"12"})",
         R"({"credentials":"<redacted>","userPIN":"<redacted>","X-Session-Id":"<redacted>","PINCode":"<redacted>"})"},
        {"one-time code", "otp_code=918273 sent", "otp_code=<redacted> sent"},
        {"passwords in the app's languages",
         R"({"kennwort":"k1","mot_de_passe":"m2","motDePasse":"m3","contrasena":"c4","sifre":"s5"})",
         R"({"kennwort":"<redacted>","mot_de_passe":"<redacted>","motDePasse":"<redacted>","contrasena":"<redacted>","sifre":"<redacted>"})"},
        {"passwords in the app's languages in their own letters",
         R"({"пароль":"r1","密码":"h2","密碼":"t3","パスワード":"j4","비밀번호":"k5","şifre":"s6",)"
         R"("contraseña":"c7","mật_khẩu":"v8","ПАРОЛЬ":"r9","ŞİFRE":"s10","новый_пароль":"r11"})",
         R"({"пароль":"<redacted>","密码":"<redacted>","密碼":"<redacted>","パスワード":"<redacted>",)"
         R"("비밀번호":"<redacted>","şifre":"<redacted>","contraseña":"<redacted>",)"
         R"("mật_khẩu":"<redacted>","ПАРОЛЬ":"<redacted>","ŞİFRE":"<redacted>",)"
         R"("новый_пароль":"<redacted>"})"},
        // The same names with combining marks, in half-width katakana and in full-width letters.
        {"other forms of those letters",
         "contrasen\u0303a=c1&\uFF8A\uFF9F\uFF7D\uFF9C\uFF70\uFF84\uFF9E=j2&\uFF50\uFF41\uFF53"
         "\uFF53\uFF57\uFF4F\uFF52\uFF44=p3&n=1",
         "contrasen\u0303a=<redacted>&\uFF8A\uFF9F\uFF7D\uFF9C\uFF70\uFF84\uFF9E=<redacted>&"
         "\uFF50\uFF41\uFF53\uFF53\uFF57\uFF4F\uFF52\uFF44=<redacted>&n=1"},
        // A short name glued to letters of another script is a word of its own; glued to a
        // Latin letter with a mark it is part of that word.
        {"short names beside other scripts", "用户pin=1&PIN码=2&Präpin=3&ÜberPin=4&n=5",
         "用户pin=<redacted>&PIN码=<redacted>&Präpin=3&ÜberPin=<redacted>&n=5"},
        {"short names after a byte that is no character and a character of four bytes",
         "\xffpin=1&\xF0\xA0\x80\x80pin=2&n=3",
         "\xffpin=<redacted>&\xF0\xA0\x80\x80pin=<redacted>&n=3"},
        {"a full-width colon", "登录密码：hunter 2\n状态：正常",
         "登录密码：<redacted>\n状态：正常"},
        {"passwords as parola and parol", "parola=p1&userParol=p2&PAROLA_UTENTE=p3&n=1",
         "parola=<redacted>&userParol=<redacted>&PAROLA_UTENTE=<redacted>&n=1"},
        {"signatures, request forgery tokens, nonces, salts and licence keys",
         R"({"signature":"s1","X-Amz-Signature":"s2","csrf":"c3","_xsrf":"x4","nonce":"n5",)"
         R"("nonce_str":"n6","cnonce":"n7","salt":"s8","password_salt":"s9","license_key":"l10",)"
         R"("licenseKey":"l11","n":1})",
         R"({"signature":"<redacted>","X-Amz-Signature":"<redacted>","csrf":"<redacted>",)"
         R"("_xsrf":"<redacted>","nonce":"<redacted>","nonce_str":"<redacted>",)"
         R"("cnonce":"<redacted>","salt":"<redacted>","password_salt":"<redacted>",)"
         R"("license_key":"<redacted>","licenseKey":"<redacted>","n":1})"},
        {"token-like names", "jwt=e1&bearer=b2&auth=a3&refresh_tok=r4&x-auth=x5&n=1",
         "jwt=<redacted>&bearer=<redacted>&auth=<redacted>&refresh_tok=<redacted>&x-auth=<redacted>"
         "&n=1"},
        {"words holding those names", R"({"passe":3,"Kompass":"N","passato":1,"author":"ann"})",
         R"({"passe":3,"Kompass":"N","passato":1,"author":"ann"})"},
        {"set-cookie", R"({"Set-Cookie":"sid=1"})", R"({"Set-Cookie":"<redacted>"})"},
        {"short password names", "pass=a1&pw=b2&user_pass=c3&userPw=d4&n=1",
         "pass=<redacted>&pw=<redacted>&user_pass=<redacted>&userPw=<redacted>&n=1"},
        {"one-word password names", "dbpass=a1&passkey=b2&userpass=c3&user_pass_value=d4&n=1",
         "dbpass=<redacted>&passkey=<redacted>&userpass=<redacted>&user_pass_value=<redacted>&n=1"},
        {"activation code", R"({"email":"ann@example.com","activate_code":"731946"})",
         R"({"email":"ann@example.com","activate_code":"<redacted>"})"},
        // Written plainly after a colon, a value runs to the end of its line, blanks and all.
        {"plain password with a blank", "password: hunter 2\nnext line",
         "password: <redacted>\nnext line"},
        {"plain token with blanks", "login token: a b c", "login token: <redacted>"},
        // What only looks like a secret stays.
        {"status code", R"({"code":0,"msg":"ok"})", R"({"code":0,"msg":"ok"})"},
        {"words containing short names", "shipping=fast&footprint=2&opinion=yes",
         "shipping=fast&footprint=2&opinion=yes"},
        {"words containing pass or pw", "compass=n&passport=p&bypass=1&pwm=2",
         "compass=n&passport=p&bypass=1&pwm=2"},
        {"a test's pass figure", R"({"FREQUENCY":[301.5],"PASS_VALUE":200,"targetFrequency":300})",
         R"({"FREQUENCY":[301.5],"PASS_VALUE":200,"targetFrequency":300})"},
        {"a test's figures in a console line",
         "targetFrequency :300\npassValue  :200\npassCount :3",
         "targetFrequency :300\npassValue  :200\npassCount :3"},
        {"a check rule's figures",
         R"({"kCheckRuleHddReadPass":40,"kCheckRuleVibratorPassThreshold":3,"testPassed":true})",
         R"({"kCheckRuleHddReadPass":40,"kCheckRuleVibratorPassThreshold":3,"testPassed":true})"},
        {"words holding the newer names",
         "announce=1&pronounced=2&salty=3&basalt=4&parole=5&parolaccia=6&license=MIT&salts=7",
         "announce=1&pronounced=2&salty=3&basalt=4&parole=5&parolaccia=6&license=MIT&salts=7"},
        {"names in other letters that hold no secret",
         R"({"Größe":"12","имя":"Анна","状态":"正常"})",
         R"({"Größe":"12","имя":"Анна","状态":"正常"})"},
        // A check's count of passes in its line of figures, and a verdict, read whole; a longer
        // value after "pass", or any value given with '=', is a password's.
        {"a check's line of figures", "Flash:ON\tOld Bright:0\tNew Bright:191\tPass:2",
         "Flash:ON\tOld Bright:0\tNew Bright:191\tPass:2"},
        {"pass figures", "Pass:0\tPASS: -1\npass:true\n{\"pass\":false,\"Pass\":17}",
         "Pass:0\tPASS: -1\npass:true\n{\"pass\":false,\"Pass\":17}"},
        {"passwords after pass", "Pass:1234\npass: 1 2\npass:1x\npass=1&n=2\n{\"pass\":\"1\"}",
         "Pass:<redacted>\npass: <redacted>\npass:<redacted>\npass=<redacted>&n=2\n"
         "{\"pass\":\"<redacted>\"}"},
        {"codes that are no secret", "status_code=200&country_code=JP",
         "status_code=200&country_code=JP"},
        // The column of the app's tables named "key" in a statement's condition or assignment.
        {"sql key", "SELECT value FROM app_config WHERE key='APP_VERSION' AND  key=? OR key=1",
         "SELECT value FROM app_config WHERE key='APP_VERSION' AND  key=? OR key=1"},
        {"sql key opening the text", "SET key='APP_ISRATED'", "SET key='APP_ISRATED'"},
        {"key after another word", "the key=k1; WHEREkey=k2; where_key=k3",
         "the key=<redacted>; WHEREkey=k2; where_key=<redacted>"},
        // Names written as several words, in other letters, of keys in the app's languages, of
        // digests, seeds and a card's or a person's numbers; the figures that hold their letters
        // stay whole.
        {"names of several words",
         "mot de passe: hunter 2\nMật khẩu : hunter2\nun mot: x\npas de passe: y",
         "mot de passe: <redacted>\nMật khẩu : <redacted>\nun mot: x\npas de passe: y"},
        {"names in other letters",
         R"({"암호":"a1","비번":"b2","暗証番号":"1234","口令":"c3","токен":"t4","令牌":"t5",)"
         R"("トークン":"t6","토큰":"t7"})",
         R"({"암호":"<redacted>","비번":"<redacted>","暗証番号":"<redacted>","口令":"<redacted>",)"
         R"("токен":"<redacted>","令牌":"<redacted>","トークン":"<redacted>","토큰":"<redacted>"})"},
        {"keys as words of their own",
         "key=k1&ключ=k2&密钥=k3&密鑰=k4&秘密鍵=k5&비밀키=k6&Schlüssel=k7&clé=k8&clave=k9&"
         "chiave=k10&anahtar=k11&khóa=k12&master_key=k13&encryption_key=k14&masterkey=k15",
         "key=<redacted>&ключ=<redacted>&密钥=<redacted>&密鑰=<redacted>&秘密鍵=<redacted>&"
         "비밀키=<redacted>&Schlüssel=<redacted>&clé=<redacted>&clave=<redacted>&"
         "chiave=<redacted>&anahtar=<redacted>&khóa=<redacted>&master_key=<redacted>&"
         "encryption_key=<redacted>&masterkey=<redacted>"},
        {"digests, seeds and numbers",
         R"({"hash":"ab12","hmac":"cd","sig":"ef","seed":42,"mnemonic":"a b c",)"
         R"("card_number":"4111","cvv":"123","iban":"DE89","ssn":"078-05"})",
         R"({"hash":"<redacted>","hmac":"<redacted>","sig":"<redacted>","seed":"<redacted>",)"
         R"("mnemonic":"<redacted>","card_number":"<redacted>","cvv":"<redacted>",)"
         R"("iban":"<redacted>","ssn":"<redacted>"})"},
        {"figures holding those letters",
         "passCount=3&compass_heading=270&keyboard=qwerty&monkey=1&hashtag=x&signal=-70&"
         "seeds_total=4&Pass:0",
         "passCount=3&compass_heading=270&keyboard=qwerty&monkey=1&hashtag=x&signal=-70&"
         "seeds_total=4&Pass:0"},
        // Codes and answers that recover or guard an account, pre-shared and private keys, a
        // passcode and codes sent to prove who one is in the app's languages.
        {"recovery and security names",
         R"({"recovery_code":"r1","backup_codes":["b2","b3"],"security_answer":"Rex",)"
         R"("securityCode":"s4","psk":"p5","wifiPsk":"p6","pkey":"k7","パスコード":"1234",)"
         R"("验证码":"8890","인증번호":"4411","n":1})",
         R"({"recovery_code":"<redacted>","backup_codes":"<redacted>",)"
         R"("security_answer":"<redacted>","securityCode":"<redacted>","psk":"<redacted>",)"
         R"("wifiPsk":"<redacted>","pkey":"<redacted>","パスコード":"<redacted>",)"
         R"("验证码":"<redacted>","인증번호":"<redacted>","n":1})"},
        // A count of secrets is a figure; words that hold the new names' letters stay too.
        {"counts of secrets and words holding psk or pkey",
         R"({"signature_count_total":12,"tokenCount":3,"PIN_COUNTS":2,"pskipped":1,)"
         R"("upkeep":4,"keyboard":"jis","hashtag":"x","signal":-70,"passCount":3})",
         R"({"signature_count_total":12,"tokenCount":3,"PIN_COUNTS":2,"pskipped":1,)"
         R"("upkeep":4,"keyboard":"jis","hashtag":"x","signal":-70,"passCount":3})"},
        // What opens a phone, a SIM or a locked device, as a push message carries it.
        {"codes that open a device",
         R"({"aps":{"alert":"unlock"},"access_code":"ac-5a1","unlock_code":"uc-5b2",)"
         R"("puk":"12345678","imei_lock_code":"il-5c3","simPuk2":"87654321","sim_unlock_code":7})",
         R"({"aps":{"alert":"unlock"},"access_code":"<redacted>","unlock_code":"<redacted>",)"
         R"("puk":"<redacted>","imei_lock_code":"<redacted>","simPuk2":"<redacted>",)"
         R"("sim_unlock_code":"<redacted>"})"},
        // Ages and flags of secrets are figures, as counts are; a secret named beside them, or
        // with any other word after its name, stays hidden.
        {"ages and flags of secrets",
         R"({"password_age_days":41,"password_changed":true,"pin_enabled":false,)"
         R"("token_expired":true,"secret_santa":"Bob","secretary":"Ann",)"
         R"("password_new":"pn-5d4","secretary_token":"st-5e5","secret":"sc-5f6",)"
         R"("client_secret":"cs-5g7"} password_age_days=41&password_changed=1&password=pw-5h8)",
         R"({"password_age_days":41,"password_changed":true,"pin_enabled":false,)"
         R"("token_expired":true,"secret_santa":"Bob","secretary":"Ann",)"
         R"("password_new":"<redacted>","secretary_token":"<redacted>","secret":"<redacted>",)"
         R"("client_secret":"<redacted>"} password_age_days=41&password_changed=1&)"
         R"(password=<redacted>)"},
        {"prose", "Enter your password below", "Enter your password below"},
        {"secret word as a value", R"({"type":"password","token_id":"3"})",
         R"({"type":"password","token_id":"<redacted>"})"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(os::redactSecrets(c.text), c.redacted);
        // Redacting twice changes nothing more: every path may redact what it is given.
        EXPECT_EQ(os::redactSecrets(c.redacted), c.redacted);
    }
}

TEST(LogTextTest, LongLinesAreRedactedWhole) {
    // 100 KB of "key" around a secret, and a 100 KB secret: each character is looked at a few
    // times at most, so nothing grows with the line but the time to walk it.
    std::string words;
    while (words.size() < 100 * 1024) words += "key ";
    const std::string around = R"({"note":")" + words + R"(","password":"p4ss","n":"key"})";
    EXPECT_EQ(os::redactSecrets(around),
              R"({"note":")" + words + R"(","password":"<redacted>","n":"key"})");

    const std::string longSecret = R"({"token":")" + std::string(100 * 1024, 'k') + R"("})";
    EXPECT_EQ(os::redactSecrets(longSecret), R"({"token":"<redacted>"})");

    std::string assignments;
    while (assignments.size() < 100 * 1024) assignments += "step=1&pin=2&";
    const std::string redacted = os::redactSecrets(assignments);
    EXPECT_EQ(redacted.find("pin=2"), std::string::npos);
    EXPECT_NE(redacted.find("step=1&pin=<redacted>&step=1"), std::string::npos);

    // Backslashes and quotes in bulk, as in JSON text nested many times over.
    const std::string escapes = R"({"token":")" + std::string(100 * 1024, '\\') + R"("})";
    const std::string once = os::redactSecrets(escapes);
    EXPECT_EQ(once.find(std::string(16, '\\')), std::string::npos);
}

TEST(LogTextTest, SecretNamesMatchWholeWordsForShortNames) {
    for (const char* name : {"password",
                             "newPassword",
                             "refresh_token",
                             "Authorization",
                             "pin",
                             "user_pin",
                             "simPIN",
                             "otp",
                             "sessionId",
                             "JSESSIONID",
                             "Cookie",
                             "client-secret",
                             "aes_key",
                             "credentials",
                             "pass",
                             "PASS",
                             "user_pass",
                             "userPass",
                             "db-pass",
                             "pass_",
                             "pw",
                             "pw_hash",
                             "PIN_VALUE",
                             "activate_code",
                             "verificationCode",
                             "PASS_CODE",
                             "pass_word",
                             "passPhrase",
                             "pass_key",
                             "passHash",
                             "PASS_B64",
                             "dbpass",
                             "passkey",
                             "userpass",
                             "user_pass_value",
                             "DBPASS",
                             "rootPass",
                             "kPassKey",
                             "admin-pass-count",
                             "passhash",
                             "pass_",
                             "simPINValue",
                             "otp2",
                             "Kennwort",
                             "mot_de_passe",
                             "motDePasse",
                             "contrasena",
                             "jwt",
                             "bearer",
                             "auth",
                             "refresh_tok",
                             "X-Auth-Key",
                             "idJwt",
                             "MAT_KHAU",
                             "пароль",
                             "Пароль_Нов",
                             "登录密码",
                             "パスワード",
                             "비밀번호",
                             "Şifre",
                             "Contraseña",
                             "mật_khẩu",
                             "MẬT_KHẨU",
                             "X-CSRF-Token",
                             "xsrf",
                             "requestSignature",
                             "nonceStr",
                             "saltValue",
                             "LICENSE_KEY",
                             "parola",
                             "parol",
                             "mot de passe",
                             "mật khẩu",
                             "암호",
                             "비번",
                             "暗証番号",
                             "口令",
                             "токен",
                             "令牌",
                             "トークン",
                             "토큰",
                             "key",
                             "ключ",
                             "密钥",
                             "密鑰",
                             "秘密鍵",
                             "비밀키",
                             "Schlüssel",
                             "clé",
                             "clave",
                             "chiave",
                             "anahtar",
                             "khóa",
                             "master_key",
                             "encryption_key",
                             "hash",
                             "hmac",
                             "sig",
                             "seed",
                             "mnemonic",
                             "card_number",
                             "cvv",
                             "iban",
                             "ssn",
                             "cvc",
                             "card_cvc",
                             "recovery_code",
                             "backup_codes",
                             "security_answer",
                             "security_code",
                             "psk",
                             "pkey",
                             "パスコード",
                             "验证码",
                             "인증번호",
                             "signature",
                             "signature_count_id",
                             "admin_token_count",
                             "access_code",
                             "AccessCode",
                             "unlock_code",
                             "simUnlockCode",
                             "puk",
                             "PUK2",
                             "puk_code",
                             "imei_lock_code",
                             "secret_santa_token",
                             "secretaryPassword",
                             "santa_secret",
                             "secret_key"})
        EXPECT_TRUE(os::isSecretName(name)) << name;
    // "pass" opening a name before or fused with a word of a test's figures is a test's pass, not a
    // password, as is a word that only holds it ("compass") and a check rule's name.
    for (const char* name : {"passCount",
                             "compass_heading",
                             "monkey",
                             "hashtag",
                             "code",
                             "shipping",
                             "footprint",
                             "spinner",
                             "UUID",
                             "RESULT",
                             "keyboard",
                             "lang",
                             "MODEL",
                             "compass",
                             "passport",
                             "status_code",
                             "PASS_VALUE",
                             "passValue",
                             "pass_count",
                             "PassRate",
                             "pass-line",
                             "passcount",
                             "PASSVALUE",
                             "bypass",
                             "passed",
                             "testPassed",
                             "passengers",
                             "kCheckRuleLidarVerticesPassCount",
                             "kPassScore",
                             "Kompass",
                             "NOTPASS",
                             "passato",
                             "passe",
                             "author",
                             "authority",
                             "Ladeprotokoll",
                             "Tokyo",
                             "PhotoAuthorized",
                             "announce",
                             "salty",
                             "basalt",
                             "parole",
                             "license",
                             "Größe",
                             "имя",
                             "설정",
                             "signature_count_total",
                             "tokenCount",
                             "signal",
                             "pskipped",
                             "upkeep",
                             "password_age_days",
                             "passwordAgeDays",
                             "password_changed",
                             "PIN_ENABLED",
                             "token_expires",
                             "secret_santa",
                             "SecretSanta",
                             "secretary",
                             "secretariat_name",
                             "pukka",
                             "block_code",
                             "password_age"})
        EXPECT_FALSE(os::isSecretName(name)) << name;
}

TEST(LogTextTest, LongTextsAreCutWithTheNumberOfBytesLeftOut) {
    EXPECT_EQ(os::clipForLog("short", 10), "short");
    EXPECT_EQ(os::clipForLog("0123456789", 10), "0123456789");
    EXPECT_EQ(os::clipForLog("0123456789abc", 10), "0123456789\xE2\x80\xA6 3 bytes more");
    // "é" is two bytes: it is never split.
    EXPECT_EQ(os::clipForLog("abcdefghi\xC3\xA9xyz", 10), "abcdefghi\xE2\x80\xA6 5 bytes more");

    const os::Value small = {{"a", 1}};
    EXPECT_EQ(os::dumpForLog(small, 100), small.dump(4));
    os::Value big = os::Value::array();
    for (int i = 0; i < 100000; ++i) big.push_back("item " + std::to_string(i));
    const std::string full = big.dump(4);
    const std::string cut = os::dumpForLog(big, 1024);
    EXPECT_EQ(cut, full.substr(0, 1024) + "\xE2\x80\xA6 " + std::to_string(full.size() - 1024) +
                       " bytes more");
}

}  // namespace
