// The pictogram cache and the table of named pictograms.
#include "framework/CustomImageMaker.h"

#include <cctype>
#include <map>
#include <system_error>

#include "core/CustomSetting.h"
#include "os/EnvironmentSlot.h"
#include "os/Sandbox.h"

namespace {

using Drawing = gfx::Image (*)();

// Serves pictograms by name from PNG files in the sandbox's temporary folder, with a map of
// decoded images in front of the files, and draws one through a table of function pointers when no
// usable file exists. customImage joins the steps: file check, decoded map, file decoding, then
// drawing and saving. The caller's spelling of a name is the file name and the map key, while the
// table is searched with a lower-case first letter. One mutex guards the decoded map and the last
// phone size, and it is held for those short accesses only, not during file work or drawing.
struct NamedDrawing {
    const char* name;
    Drawing draw;
};

// Drawing operations by name (first letter in lower case), in the order of the pictogram table.
constexpr NamedDrawing kDrawings[] = {
    {"customImageTestResultPass", &CustomImageMaker::customImageTestResultPass},
    {"customImageTestResultFail", &CustomImageMaker::customImageTestResultFail},
    {"customImageTestResultSkip", &CustomImageMaker::customImageTestResultSkip},
    {"customImageTestResultPassGeneral", &CustomImageMaker::customImageTestResultPassGeneral},
    {"customImageTestResultFailGeneral", &CustomImageMaker::customImageTestResultFailGeneral},
    {"customImageTestResultPassPro", &CustomImageMaker::customImageTestResultPassPro},
    {"customImageTestResultFailPro", &CustomImageMaker::customImageTestResultFailPro},
    {"customImageTestHomeButtonClick0", &CustomImageMaker::customImageTestHomeButtonClick0},
    {"customImageTestHomeButtonClick1", &CustomImageMaker::customImageTestHomeButtonClick1},
    {"customImageTestHomeButtonClick2", &CustomImageMaker::customImageTestHomeButtonClick2},
    {"customImageTestSleepButtonClickTop1", &CustomImageMaker::customImageTestSleepButtonClickTop1},
    {"customImageTestSleepButtonClickTop2", &CustomImageMaker::customImageTestSleepButtonClickTop2},
    {"customImageTestSleepButtonClickSide1",
     &CustomImageMaker::customImageTestSleepButtonClickSide1},
    {"customImageTestSleepButtonClickSide2",
     &CustomImageMaker::customImageTestSleepButtonClickSide2},
    {"customImageTestSleepButtonClickBothSide1",
     &CustomImageMaker::customImageTestSleepButtonClickBothSide1},
    {"customImageTestSleepButtonClickBothSide2",
     &CustomImageMaker::customImageTestSleepButtonClickBothSide2},
    {"customImageTestMuteButton", &CustomImageMaker::customImageTestMuteButton},
    {"customImageTestAudioController", &CustomImageMaker::customImageTestAudioController},
    {"customImageTestVolumeUpButton", &CustomImageMaker::customImageTestVolumeUpButton},
    {"customImageTestVolumeDownButton", &CustomImageMaker::customImageTestVolumeDownButton},
    {"customImageTestVolumeButtons", &CustomImageMaker::customImageTestVolumeButtons},
    {"customImageTestVolume", &CustomImageMaker::customImageTestVolume},
    {"customImageTestDeadZoneBox", &CustomImageMaker::customImageTestDeadZoneBox},
    {"customImageTestCompassBackgroundBig", &CustomImageMaker::customImageTestCompassBackgroundBig},
    {"customImageTestCompassBackgroundSmall",
     &CustomImageMaker::customImageTestCompassBackgroundSmall},
    {"customImageTestCompassPointerBig", &CustomImageMaker::customImageTestCompassPointerBig},
    {"customImageTestCompassPointerSmall", &CustomImageMaker::customImageTestCompassPointerSmall},
    {"customImageTestCloseButton", &CustomImageMaker::customImageTestCloseButton},
};

// Exact, case-sensitive match. Null tells customImage that there is nothing to draw for this name.
Drawing findDrawing(const std::string& operation) {
    for (const auto& entry : kDrawings)
        if (operation == entry.name) return entry.draw;
    return nullptr;
}

}  // namespace

CustomImageMaker& CustomImageMaker::sharedInstance() {
    return os::shared<CustomImageMaker>();
}

// Removal has to come before creation; the other way round, saveImage_name would have no folder to
// write into.
CustomImageMaker::CustomImageMaker() : savedPath_(os::Sandbox::shared().tmp() / "CustomImage") {
    // Every run starts with an empty cache.
    os::file::removeAll(savedPath_);
    // Private, as every folder of the sandbox is.
    os::file::createDirectories(savedPath_);
}

// Copied out under the lock, so width and height always come from the same setLastPhoneSize call.
gfx::Size CustomImageMaker::lastPhoneSize() const {
    std::lock_guard lock(mutex_);
    return lastPhoneSize_;
}

void CustomImageMaker::setLastPhoneSize(gfx::Size size) {
    std::lock_guard lock(mutex_);
    lastPhoneSize_ = size;
}

std::filesystem::path CustomImageMaker::imagePathWithName(const std::string& name) const {
    return savedPath_ / (name + ".png");
}

// The error_code overload does not throw on file system errors; such an error reads as "no file",
// which sends customImage on to drawing.
bool CustomImageMaker::isImageExist(const std::string& name) const {
    std::error_code ignored;
    return std::filesystem::is_regular_file(imagePathWithName(name), ignored);
}

bool CustomImageMaker::saveImage_name(const gfx::Image& image, const std::string& name) const {
    // Pictograms are flat drawn art.
    const std::string data = image.pngData(gfx::PngFilter::None);
    // A failed encoding leaves both the decoded copy and any existing file untouched.
    if (data.empty()) return false;
    {
        // The file is about to be replaced, so its decoded copy is dropped; otherwise
        // imageFromDisk would go on returning the earlier picture.
        std::lock_guard lock(mutex_);
        decoded_.erase(name);
    }
    return os::file::writeAtomically(imagePathWithName(name), data);
}

gfx::Image CustomImageMaker::imageFromDisk(const std::string& name) const {
    // The file is checked before the map, so a decoded copy counts only while its file exists.
    if (!isImageExist(name)) return {};
    {
        std::lock_guard lock(mutex_);
        if (auto found = decoded_.find(name); found != decoded_.end()) return found->second;
    }
    // Decoding runs without the lock, so two threads may decode the same file at once; emplace
    // then keeps the first entry and each thread returns its own image.
    gfx::Image image = gfx::Image::fromFile(imagePathWithName(name), 1);
    // A file that does not decode is not remembered, so the next call tries it again.
    if (image) {
        std::lock_guard lock(mutex_);
        decoded_.emplace(name, image);
    }
    return image;
}

gfx::Image CustomImageMaker::customImage(const std::string& name) {
    // An empty name has no first letter to convert below.
    if (name.empty()) return {};
    auto& maker = sharedInstance();
    if (maker.isImageExist(name)) {
        // A file that exists but does not decode falls through, is drawn again and gets
        // overwritten.
        if (gfx::Image cached = maker.imageFromDisk(name)) return cached;
    }
    std::string operation = name;
    // "CustomImageTestVolume" becomes "customImageTestVolume". The cast matters because tolower is
    // undefined for negative char values.
    operation[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(operation[0])));
    Drawing drawing = findDrawing(operation);
    if (!drawing) return {};
    // The mutex must not be held here: phone-front drawings call setLastPhoneSize, which locks the
    // same non-recursive mutex.
    gfx::Image image = drawing();
    // A failed write is not reported; the pictogram is drawn again next time.
    maker.saveImage_name(image, name);
    return image;
}

gfx::Image CustomImageMaker::imageWithCheckScore(CheckScore score) {
    auto name = CustomSetting::checkScoreImageName(score);
    return name ? customImage(*name) : gfx::Image();
}

gfx::Image CustomImageMaker::imageWithCheckScoreForOneTap_isPro(CheckScore score, bool isPro) {
    auto name = CustomSetting::checkScoreImageNameForOneTap_isPro(score, isPro);
    return name ? customImage(*name) : gfx::Image();
}

std::vector<std::string> CustomImageMaker::pictogramNames() {
    std::vector<std::string> names;
    for (const auto& entry : kDrawings) {
        std::string name = entry.name;
        // Reverses the case change in customImage, so each returned name can be passed straight to
        // it.
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
        names.push_back(std::move(name));
    }
    return names;
}

gfx::Context CustomImageMaker::contextAfterBeginContext(gfx::Size size) {
    return gfx::Context(size, 1);
}

gfx::Image CustomImageMaker::imageAfterEndContext(gfx::Context& context) {
    return context.takeImage();
}

gfx::Color CustomImageMaker::color_Adjust(const gfx::Color& color, float x) {
    if (x > 1 || x < -1) return color;
    // A component of 0.4 becomes 0.7 for x = 0.5 and 0.2 for x = -0.5; alpha is kept as it is.
    auto shade = [x](double c) { return x >= 0 ? c + (1 - c) * x : c * (1 + x); };
    return {shade(color.r), shade(color.g), shade(color.b), color.a};
}
