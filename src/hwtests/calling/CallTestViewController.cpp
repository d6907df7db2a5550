/*
 * Reads the SIM's carrier facts once and then shows them row by row, driven by the stages of the
 * item list. Stage 0 fills the carrier fields and decides isPass_; stages 1 to 4 only display what
 * it stored, with "-" in carrierName_ marking that there was no usable carrier. After the last
 * stage the screen waits for endPressed, which stores the SIM's facts on a pass before handing
 * over to the base class.
 */
#include "hwtests/calling/CallTestViewController.h"

#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/DBHelper.h"
#include "hw/Device.h"
#include "hw/Telephony.h"
#include "os/Format.h"

namespace {

constexpr const char* kCallPrefix = "LOCALIZE_CALLINGTEST";

std::string callKey(const char* suffix) {
    return os::format("%@_%@", kCallPrefix, suffix);
}

// The number is padded to two digits to match the text keys: stage 1 reads
// LOCALIZE_CALLINGTEST_ITEM01.
std::string callItemText(int32_t stage) {
    return CustomUtil::langStr(os::format("%@_ITEM%02d", kCallPrefix, stage));
}

void storeSimFact(const char* key, const std::string& value) {
    CustomSetting::setPhoneInfo(key, value);
}

}  // namespace

void CallTestViewController::viewDidLoad() {
    ItemListTestViewController::viewDidLoad();
    isPass_ = true;
}

void CallTestViewController::initString() {
    TestStrings strings;
    strings[kTestStringTitle] = CustomUtil::langStr(callKey("TITLE"));
    strings[kTestStringItemHeader] = CustomUtil::langStr(callKey("HEADER"));
    // The upper bound has to follow stageCount(), as each stage from 1 on fills one of these rows.
    for (int32_t i = 1; i <= 4; ++i) strings[os::format("ITEM_%d", i)] = callItemText(i);
    setupString(strings);
}

std::string CallTestViewController::networkNameOf(const std::string& mcc, const std::string& mnc) {
    return DBHelper::getInstance().carrierNetworkName(mcc, mnc).value_or("-");
}

std::string CallTestViewController::radioTechnologyName(const std::string& value) {
    const std::string prefix = hw::kRadioAccessTechnologyPrefix;
    const auto at = value.find(prefix);
    if (at == std::string::npos) return "-";
    std::string name = value;
    // Cuts the prefix out where it was found: the prefix followed by "LTE" leaves "LTE", and text
    // standing before it would stay.
    name.erase(at, prefix.size());
    return name;
}

void CallTestViewController::getCarrierInfo() {
    const auto& telephony = hw::Device::current().telephony();
    const auto carrier = telephony.subscriberCellularProvider();
    // All or nothing: one empty fact discards the others too, so the rows never mix real values
    // with gaps from an incomplete SIM.
    if (!carrier || carrier->carrierName.empty() || carrier->mobileCountryCode.empty() ||
        carrier->mobileNetworkCode.empty() || carrier->isoCountryCode.empty()) {
        carrierName_ = carrierISO_ = carrierMCC_ = carrierMNC_ = carrierRAT_ = carrierVOIP_ =
            carrierNetwork_ = "-";
        isPass_ = false;
        return;
    }
    carrierName_ = carrier->carrierName;
    carrierISO_ = carrier->isoCountryCode;
    carrierMCC_ = carrier->mobileCountryCode;
    carrierMNC_ = carrier->mobileNetworkCode;
    // The technology and the network name may each come out as "-" without touching isPass_; only
    // the operator's name and codes decide the result.
    carrierRAT_ = radioTechnologyName(telephony.currentRadioAccessTechnology().value_or(""));
    carrierVOIP_ = CustomUtil::langStr(carrier->allowsVOIP ? "LOCALIZE_CALLINGTEST_VOIP_YES"
                                                           : "LOCALIZE_CALLINGTEST_VOIP_NO");
    carrierNetwork_ = networkNameOf(carrierMCC_, carrierMNC_);
}

std::optional<std::string> CallTestViewController::failureMessage() const {
    // The telephony reported no operator with its name and codes.
    return CustomUtil::langStr("LOCALIZE_ONETAP_FAIL_CARRIER");
}

// Stage n shows values[n - 1] in the zero-based row n - 1: stage 3 marks row 2 and prints the
// radio technology. All four rows share one verdict, since noData looks at the carrier name alone.
void CallTestViewController::runStage(int32_t stage) {
    if (stage == 0) {
        getCarrierInfo();
        advanceAfter();
        return;
    }
    const std::string* values[] = {&carrierName_, &carrierNetwork_, &carrierRAT_, &carrierVOIP_};
    const bool noData = carrierName_ == "-";
    showItemResultImgWithScore_ItemNo(noData ? CheckScoreFailed : CheckScorePassed, stage - 1);
    setItemText(stage,
                os::format("%@ : %@", callItemText(stage),
                           noData ? CustomUtil::langStr(callKey("NODATA")) : *values[stage - 1]));
    // The last stage schedules nothing more, which leaves the finished list on screen until
    // endPressed.
    if (stage < stageCount()) advanceAfter();
}

void CallTestViewController::endPressed() {
    // Ignored until the last row is reached and once the test has ended, so the facts are neither
    // stored early nor stored again after the end.
    if (stage() < stageCount() || hasEnded()) return;
    if (isPass_) {
        storeSimFact("SIM_NAME", carrierName_);
        storeSimFact("SIM_MCC", carrierMCC_);
        storeSimFact("SIM_MNC", carrierMNC_);
        storeSimFact("SIM_ISO", carrierISO_);
    }
    ItemListTestViewController::endPressed();
}
