/*
 * Maps a check type to the class that carries it out, with kInlineChecks as the single source for
 * make, has and types. The first two go through inlineEntryOf, so they agree on what is supported,
 * and another type needs just one more row.
 */
#include "flows/onetap/OneTapInlineChecks.h"

#include <array>

#include "flows/onetap/OneTapAudioCheck.h"
#include "flows/onetap/OneTapBarometerCheck.h"
#include "flows/onetap/OneTapBluetoothCheck.h"
#include "flows/onetap/OneTapFlashlightCheck.h"
#include "flows/onetap/OneTapGPSCheck.h"
#include "flows/onetap/OneTapNetworkChecks.h"
#include "flows/onetap/OneTapVibratorCheck.h"

namespace {

using InlineFactory = std::shared_ptr<OneTapInlineCheck> (*)(OneTapCheckHost&);

// Gives each check class a plain function of the same signature, which the table can store. The
// make_shared matters: checks that call weak_from_this get an empty pointer from it unless a
// shared_ptr owns them.
template <typename Check>
std::shared_ptr<OneTapInlineCheck> makeInline(OneTapCheckHost& host) {
    return std::make_shared<Check>(host);
}

struct InlineEntry {
    CheckType type;
    InlineFactory make;
};

// Several types may share a class: the seven audio rows name OneTapAudioCheck, yet each call of
// make builds a separate object.
constexpr std::array kInlineChecks = {
    InlineEntry{CheckTypeEarphone, makeInline<OneTapAudioCheck>},
    InlineEntry{CheckTypeSpeaker, makeInline<OneTapAudioCheck>},
    InlineEntry{CheckTypeReceiver, makeInline<OneTapAudioCheck>},
    InlineEntry{CheckTypeMicTop, makeInline<OneTapAudioCheck>},
    InlineEntry{CheckTypeMicBottom, makeInline<OneTapAudioCheck>},
    InlineEntry{CheckTypeMicFront, makeInline<OneTapAudioCheck>},
    InlineEntry{CheckTypeMicBack, makeInline<OneTapAudioCheck>},
    InlineEntry{CheckTypeCalling, makeInline<OneTapNetworkChecks>},
    InlineEntry{CheckTypeCellular, makeInline<OneTapNetworkChecks>},
    InlineEntry{CheckTypeWiFi, makeInline<OneTapNetworkChecks>},
    InlineEntry{CheckTypeVibrator, makeInline<OneTapVibratorCheck>},
    InlineEntry{CheckTypeFlashlight, makeInline<OneTapFlashlightCheck>},
    InlineEntry{CheckTypeGPS, makeInline<OneTapGPSCheck>},
    InlineEntry{CheckTypeBluetooth, makeInline<OneTapBluetoothCheck>},
    InlineEntry{CheckTypeBarometer, makeInline<OneTapBarometerCheck>},
};

// The pointer refers to the static table, so it stays valid; if a type were listed twice, the
// first row would win.
const InlineEntry* inlineEntryOf(CheckType type) {
    for (const auto& entry : kInlineChecks)
        if (entry.type == type) return &entry;
    return nullptr;
}

}  // namespace

std::shared_ptr<OneTapInlineCheck> OneTapInlineChecks::make(CheckType type, OneTapCheckHost& host) {
    const InlineEntry* entry = inlineEntryOf(type);
    return entry ? entry->make(host) : nullptr;
}

bool OneTapInlineChecks::has(CheckType type) {
    return inlineEntryOf(type) != nullptr;
}

std::vector<CheckType> OneTapInlineChecks::types() {
    std::vector<CheckType> out;
    for (const auto& entry : kInlineChecks) out.push_back(entry.type);
    return out;
}
