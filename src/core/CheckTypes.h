/*
 * Names the whole numbers that the rest of the program passes around as check types, scores, audio
 * test kinds, channels, cameras and exam modes. The aliases are plain integers, so the compiler
 * accepts a score where a check type is expected, and keeping them apart is up to the caller. The
 * settings object uses a check type's decimal text as its key in the saved test history, so
 * changing a number here cuts a test off from its earlier records.
 */
#pragma once
// The test vocabulary: check types, scores and the small enumerations audio and camera tests derive
// from a check type.
#include <cstdint>

using CheckType = int32_t;

// Zero is a real check type, so testing a CheckType for truth does not tell whether there is one;
// compare with CheckTypeNone or use an empty optional.
inline constexpr CheckType CheckTypeDeadPixel = 0;
inline constexpr CheckType CheckTypeMultitouch = 1;
inline constexpr CheckType CheckTypeDeadZone = 2;
inline constexpr CheckType CheckTypeEarphone = 3;
inline constexpr CheckType CheckTypeSpeaker = 4;
inline constexpr CheckType CheckTypeCalling = 5;
inline constexpr CheckType CheckTypeEarphoneJack = 6;
inline constexpr CheckType CheckTypeDirection = 7;
inline constexpr CheckType CheckTypeGyroscope = 8;
inline constexpr CheckType CheckTypeApproach = 9;
inline constexpr CheckType CheckTypeCompass = 10;
inline constexpr CheckType CheckTypeHDD = 11;
inline constexpr CheckType CheckTypeMemory = 12;
inline constexpr CheckType CheckTypeSpec = 13;
inline constexpr CheckType CheckTypeCPU = 14;
inline constexpr CheckType CheckTypeCameraFront = 15;
inline constexpr CheckType CheckTypeCameraBack = 16;
inline constexpr CheckType CheckTypeVibrator = 17;
inline constexpr CheckType CheckTypeFlashlight = 18;
inline constexpr CheckType CheckTypeGPS = 19;
inline constexpr CheckType CheckTypeCellular = 20;
// The numbers have gaps (21 and 23 are skipped around here), so a loop from the lowest to the
// highest value would meet numbers without a constant.
inline constexpr CheckType CheckTypeWiFi = 22;
inline constexpr CheckType CheckTypeBluetooth = 24;
inline constexpr CheckType CheckTypeMicTop = 25;
inline constexpr CheckType CheckTypeHomeButton = 27;
inline constexpr CheckType CheckTypeVolumeButton = 29;
inline constexpr CheckType CheckTypeSleepButton = 30;
inline constexpr CheckType CheckTypeReceiver = 31;
inline constexpr CheckType CheckTypeMicBottom = 32;
inline constexpr CheckType CheckTypeMuteButton = 33;
inline constexpr CheckType CheckType3DTouch = 35;
inline constexpr CheckType CheckTypeMicFront = 36;
inline constexpr CheckType CheckTypeMicBack = 37;
inline constexpr CheckType CheckTypeConnector = 38;
inline constexpr CheckType CheckTypeBattery = 39;
inline constexpr CheckType CheckTypeJailbreak = 40;
inline constexpr CheckType CheckTypeTemperature = 42;
inline constexpr CheckType CheckTypePressure = 43;
inline constexpr CheckType CheckTypeHumidity = 44;
inline constexpr CheckType CheckTypeLight = 45;
inline constexpr CheckType CheckTypeBarometer = 47;
inline constexpr CheckType CheckTypeNFC = 49;
inline constexpr CheckType CheckTypeTouchID = 50;
inline constexpr CheckType CheckTypeBatteryCharge = 54;
// The Pro types from 55 to 60 follow no fixed distance from their basic types: speaker 4 has 55,
// receiver 31 has 56 and top microphone 25 has 57. The pairing has to be spelled out, not
// computed.
inline constexpr CheckType CheckTypeSpeakerPro = 55;
inline constexpr CheckType CheckTypeReceiverPro = 56;
inline constexpr CheckType CheckTypeMicTopPro = 57;
inline constexpr CheckType CheckTypeMicBottomPro = 58;
inline constexpr CheckType CheckTypeMicFrontPro = 59;
inline constexpr CheckType CheckTypeMicBackPro = 60;
// Strict types have no common offset either: GPS goes from 19 to 61, but the telephoto camera from
// 68 to 69.
inline constexpr CheckType CheckTypeGPSStrict = 61;
inline constexpr CheckType CheckTypeCallingStrict = 62;
inline constexpr CheckType CheckTypeBarometerStrict = 63;
inline constexpr CheckType CheckTypeCameraBackStrict = 65;
inline constexpr CheckType CheckTypeCameraBackTelephoto = 68;
inline constexpr CheckType CheckTypeCameraBackTelephotoStrict = 69;
inline constexpr CheckType CheckTypeWirelessCharge = 70;
inline constexpr CheckType CheckTypeVolumeSpeaker = 73;
inline constexpr CheckType CheckTypeVolumeReceiver = 74;
inline constexpr CheckType CheckTypeScreenDisplay = 89;
inline constexpr CheckType CheckTypeAccelerometer = 96;
inline constexpr CheckType CheckTypeFaceID = 97;
inline constexpr CheckType CheckTypeMicRight = 98;
inline constexpr CheckType CheckTypeMicRightStrict = 99;
inline constexpr CheckType CheckTypeCameraBackUltraWide = 106;
inline constexpr CheckType CheckTypeLidar = 114;
// From here to 549 each value is the basic type plus 500: dead zone 2 gives 502, Wi-Fi 22 gives
// 522 and NFC 49 gives 549.
inline constexpr CheckType CheckTypeDeadZonePro = 502;
inline constexpr CheckType CheckTypeFlashlightPro = 518;
inline constexpr CheckType CheckTypeGPSPro = 519;
inline constexpr CheckType CheckTypeCellularPro = 520;
inline constexpr CheckType CheckTypeWiFiPro = 522;
inline constexpr CheckType CheckType3DTouchPro = 535;
inline constexpr CheckType CheckTypeNFCPro = 549;
// These two are the front and back camera types plus 2000: 15 gives 2015 and 16 gives 2016.
inline constexpr CheckType CheckTypeFrontFace = 2015;
inline constexpr CheckType CheckTypeBackFace = 2016;

// Stands for "no check type" where a look-up elsewhere finds none.
inline constexpr CheckType CheckTypeNone = -999;

using CheckScore = int32_t;
// Scores from 0 to 100 are results, negative ones are states. Leave the negative ones out before
// adding or averaging: 100 and -1 would otherwise average 49.5.
inline constexpr CheckScore CheckScorePassed = 100;
inline constexpr CheckScore CheckScorePartlyPassed = 60;  // drawn as failed
// A score that is merely zero-initialised reads as failed, so start from CheckScoreNotTested where
// no test has run.
inline constexpr CheckScore CheckScoreFailed = 0;
inline constexpr CheckScore CheckScoreNotTested = -1;
inline constexpr CheckScore CheckScoreWaiting = -2;  // display state only, never stored
// Same number as CheckTypeNone and the same underlying type, so mixing up the two compiles and
// even compares equal.
inline constexpr CheckScore CheckScoreNone = -999;

using FrequencyTestType = int64_t;
// Values 0 to 2 are outputs and 3 to 7 microphones. The microphones are not in the order of the
// settings object's microphone indices: bottom is index 0 there but 4 here, so adding 3 to an
// index picks the wrong one.
inline constexpr FrequencyTestType FrequencyTestTypeSpeaker = 0;
inline constexpr FrequencyTestType FrequencyTestTypeReceiver = 1;
inline constexpr FrequencyTestType FrequencyTestTypeHeadphone = 2;
inline constexpr FrequencyTestType FrequencyTestTypeMicTop = 3;
inline constexpr FrequencyTestType FrequencyTestTypeMicBottom = 4;
inline constexpr FrequencyTestType FrequencyTestTypeMicRight = 5;
inline constexpr FrequencyTestType FrequencyTestTypeMicFront = 6;
inline constexpr FrequencyTestType FrequencyTestTypeMicBack = 7;
// One past the last real value and positive, so a check for negative numbers does not catch it.
inline constexpr FrequencyTestType FrequencyTestTypeNone = 8;

using ChannelCheckType = uint64_t;
// These are alternatives, not bit flags: left | right is 1, which is right alone, while both
// channels together are 2.
inline constexpr ChannelCheckType ChannelCheckTypeLeft = 0;
inline constexpr ChannelCheckType ChannelCheckTypeRight = 1;
inline constexpr ChannelCheckType ChannelCheckTypeDual = 2;

using CameraType = uint64_t;
inline constexpr CameraType CameraTypeFrontWide = 0;
inline constexpr CameraType CameraTypeOther = 1;  // check type 2017
inline constexpr CameraType CameraTypeBackWide = 2;
inline constexpr CameraType CameraTypeBackTelephoto = 3;
inline constexpr CameraType CameraTypeBackUltraWide = 4;

// Exam mode of the settings object.
using ExamMode = uint64_t;
// Both the current and the last exam mode of the settings object start with this value.
inline constexpr ExamMode ExamModeGeneral = 0;
inline constexpr ExamMode ExamModeProfessional = 1;
