#pragma once
// Class operations for localisation, text, format, thread, device and drawing helpers.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gfx/Color.h"
#include "gfx/Image.h"
#include "os/CallSite.h"
#include "os/Value.h"

namespace ui {
class Button;
class ViewController;
}  // namespace ui

class CustomUtil {
  public:
    // Loaded string tables, and the last storage total a volume query gave, as one environment
    // holds them.
    struct StringTables;
    static std::shared_ptr<StringTables> makeStringTables();
    struct VolumeMemory;
    static std::shared_ptr<VolumeMemory> makeVolumeMemory();

    CustomUtil() = delete;

    // --- Localisation ---
    // Language code of the string table: the settings' override, else the first preferred language.
    static std::string getLang();
    // Text of a localisation key, falling back to "en" and then "hant" while it still reads
    // "LOCALIZE…".
    static std::string langStr(const std::string& key);
    // The form of a counted text that the language's grammar gives `count`: the key followed by
    // the count's plural category ("_ONE", "_FEW", "_MANY", "_OTHER"), else the key followed by
    // "_OTHER", else the key itself, in the first table of the fallback chain that has one.
    static std::string langPlural(const std::string& key, long long count);
    static std::string getLangForAPI();
    static std::string getLangForWebURL();
    // The language-code rule on its own (empty list or no match gives "en").
    static std::string languageCodeForPreferredLanguages(const std::vector<std::string>& preferred);
    // One table's text for a key, or the key itself when the table lacks it.
    static std::string textOfKeyInTable(const std::string& key, const std::string& language);

    // --- Text and formats ---
    static std::map<std::string, std::string> parseQueryString(const std::string& query);
    static std::string localizedTimeInterval(double seconds);
    // Options: 1 pretty-prints. nullopt when the object cannot be written as JSON.
    static std::optional<std::string> jsonStringForObject_options(const os::Value& object,
                                                                  uint64_t options);
    static std::string convertHTML2Text(const std::string& html);
    static bool isNumericOld(const std::string& text);
    static bool isNumeric(const std::string& text);
    static bool isInteger(const std::string& text);
    static std::string base64OfString(const std::string& text);
    static std::optional<std::string> stringOfBase64String(const std::string& base64);
    static std::optional<std::vector<uint8_t>> dataOfBase64String(const std::string& base64);
    static std::string sha512OfString(const std::string& text);

    // --- Application identity ---
    static std::string getAppVersion();
    static std::string getAppName();

    // --- Threads --- (`where` names a queued block while it is pending)
    static void runBlockInMainThread(std::function<void()> block,
                                     os::CallSite where = os::CallSite::current());
    static void runAndWaitBlockInMainThread(std::function<void()> block,
                                            os::CallSite where = os::CallSite::current());
    static void setAudioVolume(float volume);

    // --- The small log file "CustomUtil.log" ---
    static void write2Log(const std::string& text);
    static std::string printLog();
    static void cleanLog();

    // --- Colours and drawing ---
    // The colour at `adjust` (clamped to 0...1) on the line from one colour to the other.
    static gfx::Color getColorBetween_andColor_adjust(const gfx::Color& from, const gfx::Color& to,
                                                      float adjust);
    // One pixel of the image's bytes; clear for a position outside them.
    static gfx::Color pixelColorOfImage_x_y(const gfx::Image& image, int32_t x, int32_t y);
    // size x the main screen's scale.
    static double getFontSize(float size);
    // The main screen's native scale.
    static double getScale();
    // The QR code of the text's UTF-8 bytes, one point per module (the width is not used).
    static gfx::Image qrCodeWithString_width(const std::string& text, double width);
    // The image scaled without smoothing to fit a square of `size` points, at the screen's scale.
    static gfx::Image createNonInterpolatedImageFromCIImage_withSize(const gfx::Image& image,
                                                                     double size);

    // Insets that put the button's image above its title, `space` points apart.
    static void adjustButtonImageViewUPTitleDownWithButton_withSpace(ui::Button& button,
                                                                     double space);

    // --- Device ---
    static std::string getMachRawName();
    // Market name of the model ("Unknown" for a model the catalogue lacks).
    static std::string getMachName();
    // [family, major, minor] as a list of values (texts and integers).
    static os::Value getMachRawNameArray();
    static os::Value machRawNameArrayOf(const std::string& machRawName);
    // Board name (hardware value 2); nullopt when the value cannot be read.
    static std::optional<std::string> getModelName();
    static int64_t getNumOfCPU();
    // The numeric control value {class, name} at its own width (4 or 8 bytes); 0 when it fails.
    static uint64_t getHWInfoLongLongById_subLevel(int32_t controlClass, int32_t name);
    // The text control value {class, name}; empty when it fails.
    static std::string getHWInfoStringById_subLevel(int32_t controlClass, int32_t name);
    // "ARM64(ARM64E)" and the like.
    static std::string getCPUModel();
    static std::string getMachine(int32_t cpuType);
    static std::string getARMCpu(int32_t subtype);
    static std::string getARM64Cpu(int32_t subtype);
    static std::string getCPUCache();
    static void printCPUInformation();
    // The 31 "KEY:value" fields joined by "|"; reads the database, so main thread only.
    static std::string getExtraInfo();
    static int64_t getSpaceFreeSize();
    // Total bytes; remembers the last answer of the volume query.
    static uint64_t getSpaceRawSize();
    static uint64_t getSpaceRawFreeSize();
    // Nominal capacity in GB: the power of two at or above the total / 10^9, at least 1.
    static uint64_t getSpaceSize();
    static std::string getFormattedSize(uint64_t bytes);
    static std::string getFormattedSizeFloor(uint64_t bytes);
    static bool isiPad();
    static bool isHeadsetPluggedIn();
    static bool doesDeviceHaveNotch();
    // The stable device identifier, "-" when there is none.
    static std::string getOpenUUID();
    // Signs of a modified system, probed inside the device's own root.
    static bool isJailbroken();
    static bool hasWiFiEnabled();
    static bool hasCellularEnabled();
    static bool checkSIMCard();
};
