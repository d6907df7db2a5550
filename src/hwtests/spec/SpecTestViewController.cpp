/*
 * Asks which model and how much storage the device has, then lists facts read from the device
 * itself. initString calls generateQuestion, which writes both questions with shuffled options
 * into the string table and keeps the right indices in ansArray_. Nothing starts until
 * questionDone has set checkQuestionSatuts_; startPressed then puts up the item list and hands
 * over to the base class. Stage 0 of runStage fills the spec fields through getSpecInfo and the
 * later stages show them, so it has to run first. Stage 1 is the one that can fail, since it shows
 * the result of checkAnswer.
 */
#include "hwtests/spec/SpecTestViewController.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#include "catalogue/iDeviceUtil.h"
#include "core/CustomUtil.h"
#include "hw/Device.h"
#include "hw/SystemInfo.h"
#include "os/Clock.h"
#include "os/DateFormatter.h"
#include "os/Format.h"
#include "os/Random.h"
#include "ui/AlertController.h"

namespace {

constexpr const char* kSpecPrefix = "LOCALIZE_SPECTEST";

std::string specItemText(int32_t stage) {
    // The stage is padded to two digits: stage 3 gives the key LOCALIZE_SPECTEST_ITEM03.
    return CustomUtil::langStr(os::format("%@_ITEM%02d", kSpecPrefix, stage));
}

uint32_t drawShared() {
    return os::Random::shared().next32();
}

// [family, major] of an identifier split in three; no family otherwise.
struct Identity {
    std::optional<std::string> family;
    int64_t major = 0;
};

Identity identityOf(const std::string& machRawName) {
    const os::Value parts = iDeviceUtil::getMachRawNameArray(machRawName);
    if (!parts.is_array() || parts.size() != 3) return {};
    // A part of the wrong type counts as missing: the family stays empty, the major number becomes
    // 0. The third part is not used.
    return {parts[0].is_string() ? std::optional(parts[0].get<std::string>()) : std::nullopt,
            parts[1].is_number() ? parts[1].get<int64_t>() : 0};
}

}  // namespace

void SpecTestViewController::setupListAtLoad() {
    // The questions come first; the item list only once they are answered and the test starts.
    setupQuestionList();
}

void SpecTestViewController::initString() {
    TestStrings strings;
    // generateQuestion adds to the same table, so it has to run before setupString receives it.
    generateQuestion(strings);
    strings[kTestStringTitle] = CustomUtil::langStr(os::format("%@_TITLE", kSpecPrefix));
    strings[kTestStringItemHeader] = CustomUtil::langStr(os::format("%@_HEADER", kSpecPrefix));
    strings[kTestStringFailedMessage] = CustomUtil::langStr(os::format("%@_FAILED", kSpecPrefix));
    for (int32_t i = 1; i <= 5; ++i) strings[os::format("ITEM_%d", i)] = specItemText(i);
    setupString(strings);
}

// The distance is a sum: the difference in diagonal, 0.1 for another identifier, 999 for another
// family and 0.5 for each step between major numbers. A model of the same family, two major
// numbers away and with a diagonal 0.3 larger, gets 0.3 + 0.1 + 1.0 = 1.4.
std::vector<SpecTestViewController::Candidate> SpecTestViewController::rankCandidates(
    const std::string& ownMachRawName, const std::string& ownMarketName) {
    const Identity own = identityOf(ownMachRawName);
    const auto ownScreen = iDeviceUtil::getScreenInformationWithMarketName(ownMarketName);
    // Without screen data for the own model the diagonal counts as 0, so the screen term becomes
    // the candidate's whole diagonal.
    const float ownDiagonal = ownScreen ? static_cast<float>((*ownScreen)[0]) : 0.0F;
    std::vector<Candidate> candidates;
    for (const auto& name : iDeviceUtil::allMarketName()) {
        const auto screen = iDeviceUtil::getScreenInformationWithMarketName(name);
        if (!screen) continue;
        float difference = std::fabs(ownDiagonal - static_cast<float>((*screen)[0]));
        const auto identifiers = iDeviceUtil::marketNameToRawMachNames(name);
        if (identifiers.empty()) {
            // A model without an identifier cannot be compared by family. It stays in the list,
            // far back, so that it can still fill up the options.
            candidates.push_back({name, difference + 999});
            continue;
        }
        const std::string& identifier = identifiers.front();
        // The small step separates models that share screen size, family and major number, so the
        // device's own identifier wins over its siblings.
        difference += identifier == ownMachRawName ? 0.0F : 0.1F;
        const os::Value parts = iDeviceUtil::getMachRawNameArray(identifier);
        if (parts.is_array() && parts.size() == 3) {
            const Identity its = identityOf(identifier);
            // An unknown own family matches nothing: two missing families do not count as equal.
            if (!own.family || own.family != its.family) difference += 999;
            difference += std::fabs(static_cast<float>(own.major - its.major) * 0.5F);
        }
        candidates.push_back({name, difference});
    }
    // The sort must be stable, because generateQuestion takes the first candidate as the right
    // answer and a tie must not change it from run to run.
    std::stable_sort(
        candidates.begin(), candidates.end(),
        [](const Candidate& a, const Candidate& b) { return a.difference < b.difference; });
    return candidates;
}

std::vector<uint64_t> SpecTestViewController::storageOptions(uint64_t sizeGB, const Draw& draw) {
    // The exponent of the largest power of two not above the size: 64 gives 6, and so does 100. A
    // size of 0 is treated as 1.
    const int d = static_cast<int>(std::bit_width(std::max<uint64_t>(sizeGB, 1))) - 1;
    // From 8 GB to 1,024 GB the lowest option keeps the choices within 8G to 1024G; beyond that
    // range the window narrows to the one choice that still holds the size.
    const int lowest = std::min(std::max(d, 6) - 3, d);
    const int highest = std::max(std::min(d, 7), d - 3);
    // The window is never empty, so the modulo never divides by zero. For 256 GB, d is 8 and the
    // window runs from 5 to 7: a draw of 4 gives 5 + 4 % 3 = 6, hence 64, 128, 256 and 512. For
    // 2048 GB, d is 11 and both ends are 8, which leaves 256 to 2048.
    const int first =
        lowest + static_cast<int>(draw() % static_cast<uint32_t>(highest - lowest + 1));
    std::vector<uint64_t> options;
    // Exponents stop at 62, so the shift stays within 64 bits; an enormous size gets fewer than
    // four options.
    for (int i = 0; i < kOptionCount && first + i < 63; ++i)
        options.push_back(uint64_t{1} << (first + i));
    return options;
}

void SpecTestViewController::generateQuestion(TestStrings& strings) {
    // Which model: the nearest catalogue models; the nearest counts as right.
    const auto candidates = rankCandidates(CustomUtil::getMachRawName(), CustomUtil::getMachName());
    std::vector<std::string> models;
    for (size_t i = 0; i < candidates.size() && models.size() < kOptionCount; ++i)
        models.push_back(candidates[i].marketName);
    const auto count = static_cast<uint32_t>(models.size());
    // -1 stands for no right answer and remains when the catalogue gave no model at all.
    ansArray_[0] = -1;
    if (count > 0) {
        // Index 0 holds the nearest model and is left out of this shuffle. With four models, 1 +
        // draw % 3 hits indices 1 to 3 only.
        for (uint32_t i = 1; count > 1 && i < count; ++i)
            std::swap(models[i], models[1 + drawShared() % (count - 1)]);
        const uint32_t right = drawShared() % count;
        ansArray_[0] = static_cast<int32_t>(right);
        // The right answer moves to the drawn place, and the wrong one from there goes to the
        // front.
        std::swap(models[0], models[right]);
    }
    strings["QUESTION_0"] = CustomUtil::langStr("LOCALIZE_SPECTEST_QUESTION_0");
    for (size_t i = 0; i < models.size(); ++i)
        strings[os::format("OPTION_0_%d", static_cast<int>(i))] = models[i];

    // How much storage.
    const uint64_t size = CustomUtil::getSpaceSize();
    auto sizes = storageOptions(size, drawShared);
    // The sizes are shuffled before the right index is looked up below, so ansArray_[1] refers to
    // the order shown.
    for (size_t i = 0; i < sizes.size(); ++i)
        std::swap(sizes[i], sizes[drawShared() % sizes.size()]);
    ansArray_[1] = -1;
    strings["QUESTION_1"] = CustomUtil::langStr("LOCALIZE_SPECTEST_QUESTION_1");
    for (size_t i = 0; i < sizes.size(); ++i) {
        strings[os::format("OPTION_1_%d", static_cast<int>(i))] =
            os::format("%lluG", static_cast<unsigned long long>(sizes[i]));
        // Only an exact match sets the index: a size that is not among the powers of two offered
        // leaves it at -1.
        if (sizes[i] == size && ansArray_[1] < 0) ansArray_[1] = static_cast<int32_t>(i);
    }
    strings[kTestStringQuestionFinal] = CustomUtil::langStr("LOCALIZE_SPECTEST_QUESTION_FINAL");
}

bool SpecTestViewController::checkAnswer() const {
    return ansArray_[0] >= 0 && getSelectedOption(0) == ansArray_[0] &&
           getSelectedOption(1) == ansArray_[1];
}

void SpecTestViewController::questionDone() {
    // The flag has to be set before the button leads to startPressed, which otherwise shows the
    // warning instead of starting.
    checkQuestionSatuts_ = true;
    setNextBtnText_isEnabled_toMethod_target(
        CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_TEST_START"), true,
        &SpecTestViewController::startPressed,
        std::static_pointer_cast<SpecTestViewController>(shared_from_this()));
}

void SpecTestViewController::startPressed() {
    if (!checkQuestionSatuts_) {
        // The button is switched off while the alert comes up, so a second tap cannot present
        // another one; the completion below switches it on again.
        setNextBtnText_isEnabled_toMethod_target(
            CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_TEST_START"), false, Block{});
        auto alert = ui::AlertController::alertControllerWithTitle_message_preferredStyle(
            CustomUtil::langStr("LOCALIZE_COMMON_NOTICE"),
            CustomUtil::langStr("LOCALIZE_SPECTEST_WARN"), ui::AlertControllerStyle::Alert);
        alert->addAction(ui::AlertAction::actionWithTitle_style_handler(
            CustomUtil::langStr("LOCALIZE_COMMON_UNDERSTAND"), ui::AlertActionStyle::Default,
            nullptr));
        // A weak reference, so that a waiting completion does not keep a closed screen alive.
        std::weak_ptr<ui::ViewController> weak = shared_from_this();
        presentViewController(alert, true, [weak] {
            if (auto self = std::static_pointer_cast<SpecTestViewController>(weak.lock()))
                self->setNextBtnText_isEnabled_toMethod_target(
                    CustomUtil::langStr("LOCALIZE_TESTVIEW_COMMON_TEST_START"), true,
                    &SpecTestViewController::startPressed, self);
        });
        return;
    }
    // A further tap during or after the run must not build the item list again.
    if (stage() != kNotStarted) return;
    setupItemList();
    ItemListTestViewController::startPressed();
}

// specType_ has to be read first, since the screen is looked up by that name. The resolution is
// cleared beforehand, so a model without screen data shows "-" in stage 2 and not an older value.
void SpecTestViewController::getSpecInfo() {
    specType_ = CustomUtil::getMachName();
    specSize_ = CustomUtil::getSpaceSize();
    specModel_ = CustomUtil::getModelName().value_or("");
    const auto& device = hw::Device::current();
    specOs_ = device.operatingSystemVersionString();
    specBoot_ = getBootTime();
    specWakeup_ = getWakeUpTime();
    specResoluation_.clear();
    if (const auto screen = iDeviceUtil::getScreenInformationWithMarketName(specType_))
        specResoluation_ =
            os::format("%dx%d @%d PPI", static_cast<int>((*screen)[2]),
                       static_cast<int>((*screen)[1]), static_cast<int>((*screen)[4]));
}

std::string SpecTestViewController::getBootTime() const {
    const double uptime = hw::Device::current().system().systemUptime();
    // Written as a negated comparison so that NaN is caught along with negative values.
    if (!(uptime >= 0)) return "-";
    const os::DateFormatter formatter(os::DateFormatter::patternForStyles(
        os::DateFormatter::Style::Medium, os::DateFormatter::Style::Medium));
    // The boot time is not read but derived: an uptime of 3600 seconds gives the moment one hour
    // before now.
    return formatter.stringFromDate(os::Clock::shared().now() - uptime);
}

std::string SpecTestViewController::getWakeUpTime() const {
    // The same uptime that getBootTime subtracts from the clock, here shown as a length of time.
    return os::DateFormatter::abbreviatedDuration(hw::Device::current().system().systemUptime());
}

// Item texts are numbered from 1 and result images from 0, so stage n writes text n and image n -
// 1. Stage 0 has no row.
void SpecTestViewController::runStage(int32_t stage) {
    switch (stage) {
        case 0:
            getSpecInfo();
            break;
        case 1:
            setItemText(1, os::format("%@ : %@ %lluGB (%@)", specItemText(1), specType_,
                                      static_cast<unsigned long long>(specSize_), specModel_));
            showItemResultImgWithScore_ItemNo(checkAnswer() ? CheckScorePassed : CheckScoreFailed,
                                              0);
            break;
        case 2:
            setItemText(2,
                        os::format("%@ : %@", specItemText(2),
                                   specResoluation_.empty() ? std::string("-") : specResoluation_));
            showItemResultImgWithScore_ItemNo(CheckScorePassed, 1);
            break;
        case 3:
            setItemText(3, os::format("%@ : %@", specItemText(3), specOs_));
            showItemResultImgWithScore_ItemNo(CheckScorePassed, 2);
            break;
        case 4:
            setItemText(4, os::format("%@ : %@", specItemText(4), specBoot_));
            showItemResultImgWithScore_ItemNo(CheckScorePassed, 3);
            break;
        default:
            // The last stage returns before advanceAfter, so no further stage is requested from
            // here.
            setItemText(5, os::format("%@ : %@", specItemText(5), specWakeup_));
            showItemResultImgWithScore_ItemNo(CheckScorePassed, 4);
            return;
    }
    advanceAfter();
}
