// The test catalogue rows in checkup (rebuilt at every launch, with the checks this model cannot
// run marked) and the score queries of the maker icon, the mail forms and the home web page.
#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "catalogue/iDeviceUtil.h"
#include "core/CustomSetting.h"
#include "core/CustomUtil.h"
#include "core/DBHelper.h"
#include "core/TestUtil.h"
#include "os/UserDefaults.h"
#include "os/Value.h"

namespace {

// User default: the check types whose part the device was found to lack.
constexpr const char* kMissingPartsKey = "KVMissingPartTests";

// A general and a professional test of the same part: either finding it missing tells of both.
constexpr std::pair<CheckType, CheckType> kTestsOfOnePart[] = {
    {CheckTypeFlashlight, CheckTypeFlashlightPro},
    {CheckTypeGPS, CheckTypeGPSPro},
};

// The test and any other of its part.
std::set<CheckType> testsOfThePartOf(CheckType type) {
    // Always contains the type itself. CheckTypeGPS also yields CheckTypeGPSPro and the reverse,
    // while a type outside the table yields just itself.
    std::set<CheckType> tests{type};
    for (const auto& [general, professional] : kTestsOfOnePart) {
        if (type == general) tests.insert(professional);
        if (type == professional) tests.insert(general);
    }
    return tests;
}

}  // namespace

namespace {

// One unsupported kind is enough to remove all the types in its list.
struct SupportRule {
    DeviceHardware kind;
    std::vector<CheckType> types;
};

// For each hardware kind, the check types that need it.
const std::vector<SupportRule>& supportRules() {
    namespace K = DeviceHardwareKind;
    // A type may stand under several kinds and then needs all of them: 82 is listed for Cellular
    // and for PhoneCall, so lacking either removes it.
    static const std::vector<SupportRule> rules = {
        {K::Cellular, {41, 5, 62, 20, 520, 82}},
        {K::Barometer, {47, 63}},
        {K::ThreeDTouch, {35, 535}},
        {K::BottomMicrophone, {32, 58, 78}},
        {K::FrontMicrophone, {36, 59, 75}},
        {K::RearMicrophone, {37, 60, 76}},
        {K::TopMicrophone, {25, 57, 77}},
        {K::RightMicrophone, {98, 99, 100}},
        {K::AudioJack, {6}},
        {K::RearCamera, {16, 65, 87, 80, 92}},
        {K::FrontCamera, {15, 86, 79, 91}},
        {K::RearTelephotoCamera, {68, 69, 88, 81, 93}},
        {K::RearUltraWideCamera, {106, 107, 108, 110, 109}},
        {K::TouchID, {50}},
        {K::Flash, {18, 518}},
        {K::Vibrator, {17}},
        {K::Receiver, {31, 56, 74, 67}},
        {K::Speaker, {4, 55, 73, 66}},
        {K::Bluetooth, {24}},
        {K::Proximity, {9}},
        {K::Accelerometer, {7, 96}},
        {K::Gyroscope, {8}},
        {K::Compass, {10}},
        {K::MuteSwitch, {33, 85}},
        {K::PhoneCall, {82}},
        {K::WirelessCharge, {70}},
        {K::FaceID, {97}},
        {K::HomeButton, {27}},
        {K::NFC, {49, 549}},
        {K::Lidar, {114}},
    };
    return rules;
}

// Check types no model runs any more.
const std::vector<CheckType>& alwaysRemoved() {
    static const std::vector<CheckType> list = {42, 43, 64, 44, 46, 48, 51, 52, 53, 71, 72};
    return list;
}

// A camera and its face detection, reported as one record under the camera's type.
struct CameraPair {
    CheckType camera;
    CheckType faceDetection;
};
// After merging, 16 stands for 16 and 2016 together, and 15 for 15 and 2015.
constexpr CameraPair kCameraPairs[] = {{16, 2016}, {15, 2015}};

struct ScoreRow {
    CheckType id;
    int64_t score;
};

// Enabled, supported rows by group and type.
std::vector<ScoreRow> supportedScoreRows() {
    std::vector<ScoreRow> rows;
    // Sorted by id within a group, unlike forEachEnabledRow, which follows item_order.
    DBStatement statement = DBHelper::getInstance().rawQuery(
        "SELECT id, score, isSupported FROM checkup WHERE isEnabled=1 ORDER BY group_id, id ASC");
    while (statement.next()) {
        if (statement.columnInt(2) == 0) continue;
        rows.push_back({static_cast<CheckType>(statement.columnInt(0)), statement.columnInt(1)});
    }
    return rows;
}

// Removes the pair's members from `records` (keyed by check type) and answers their values.
void removePairMembers(std::vector<std::pair<CheckType, int64_t>>& records, const CameraPair& pair,
                       std::optional<int64_t>& camera, std::optional<int64_t>& face) {
    // erase returns the next element, so the iterator moves on only when nothing was removed. An
    // output left empty tells the caller that the list had no such row.
    for (auto it = records.begin(); it != records.end();) {
        if (it->first == pair.camera) {
            camera = it->second;
            it = records.erase(it);
        } else if (it->first == pair.faceDetection) {
            face = it->second;
            it = records.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace

// Disables every row and then enables those still in allAvailableTests, so a dropped test keeps
// its row and its score but no longer shows. It also marks every row as supported, so
// hideUnsupportedTestItem has to run afterwards.
void CustomSetting::loadTestItemConfiguration() {
    auto& db = DBHelper::getInstance();
    // One commit for the whole rebuild, and never a half-rebuilt catalogue after a crash.
    DBTransaction transaction(db);
    db.exeSQL("UPDATE checkup SET isEnabled=0, isSupported=1");
    for (CheckType type : allAvailableTests()) {
        const auto [group, position] = getTestPositionInGroup(type);
        const std::string title = TestUtil::getTestName(type);
        bool exists = false;
        {
            // The inner block ends the query before the same row is written.
            DBStatement statement =
                db.rawQuery("SELECT id FROM checkup WHERE id=?", {static_cast<int64_t>(type)});
            exists = statement.next();
        }
        if (exists) {
            // Score, date and run count are not touched, so results survive a relaunch.
            db.exeSQL("UPDATE checkup SET group_id=?, name=?, item_order=?, isEnabled=1 WHERE id=?",
                      {group, title, position, static_cast<int64_t>(type)});
        } else {
            // The values go in by column position, so they must match the order of the table's
            // columns. Position comes before title here, the reverse of the update above. A new
            // row starts with score -1 and no runs.
            db.exeSQL(
                "INSERT INTO checkup VALUES (?, ?, ?, ?, -1, "
                "datetime(CURRENT_TIMESTAMP,'localtime'), 0, 1, 1)",
                {static_cast<int64_t>(type), group, position, title});
        }
    }
    transaction.commit();
}

void CustomSetting::hideUnsupportedTestItem() {
    const std::vector<CheckType> all = allAvailableTests();
    // This pass only clears the supported flag and never sets it, so it relies on the reset done
    // by loadTestItemConfiguration.
    const std::vector<CheckType> supported = removeUnsupportedTestItem(all);
    const std::set<CheckType> kept(supported.begin(), supported.end());
    auto& db = DBHelper::getInstance();
    DBTransaction transaction(db);
    for (CheckType type : all)
        if (!kept.count(type))
            db.exeSQL("UPDATE checkup SET isSupported=0 WHERE id=?", {static_cast<int64_t>(type)});
    transaction.commit();
}

// Keeps the order of the input. A type that no rule mentions stays in, unless it is among those
// always removed.
std::vector<CheckType> CustomSetting::removeUnsupportedTestItem(
    const std::vector<CheckType>& list) {
    const std::string machine = CustomUtil::getMachRawName();
    std::set<CheckType> removed(alwaysRemoved().begin(), alwaysRemoved().end());
    for (const auto& rule : supportRules())
        if (!iDeviceUtil::isHardware_supported(rule.kind, machine))
            removed.insert(rule.types.begin(), rule.types.end());
    std::vector<CheckType> result;
    for (CheckType type : list)
        if (!removed.count(type)) result.push_back(type);
    return result;
}

namespace {

// Calls `visit` per enabled row in catalogue order until it answers true; whether one did.
bool forEachEnabledRow(const std::function<bool(CheckType, int64_t, bool, int64_t)>& visit) {
    DBStatement statement = DBHelper::getInstance().rawQuery(
        "SELECT id, score, isSupported, group_id FROM checkup WHERE isEnabled=1 "
        "ORDER BY group_id, item_order ASC");
    while (statement.next()) {
        if (visit(static_cast<CheckType>(statement.columnInt(0)), statement.columnInt(1),
                  statement.columnInt(2) != 0, statement.columnInt(3)))
            return true;
    }
    return false;
}

}  // namespace

// Counts one more run and stamps the local time. A type without a row changes nothing in the
// table.
void CustomSetting::saveScore(CheckType type, CheckScore score) {
    DBHelper::getInstance().exeSQL(
        "UPDATE checkup SET score=?, date=datetime(CURRENT_TIMESTAMP,'localtime'), "
        "times=times+1 WHERE id=?",
        {int64_t{score}, int64_t{type}});
    // A test that measured its part has found it there.
    if (score != CheckScoreNotTested) setPartMissing(type, false);
}

// Only the scores go back to -1. Dates and run counts remain, but the notes about missing parts
// are dropped.
void CustomSetting::resetAllScores() {
    DBHelper::getInstance().exeSQL("UPDATE checkup SET score=-1");
    os::UserDefaults::standard().removeObjectForKey(kMissingPartsKey);
}

// Marking stores just the given type, and isPartMissing widens the search to the other test of the
// part. Clearing removes both, since either one may have been stored.
void CustomSetting::setPartMissing(CheckType type, bool missing) {
    auto& defaults = os::UserDefaults::standard();
    std::set<int64_t> types;
    for (const auto& stored : defaults.arrayForKey(kMissingPartsKey))
        types.insert(os::intValue(stored));
    bool changed = false;
    if (missing) {
        // second is false when the type was already noted, and then nothing is written.
        changed = types.insert(type).second;
    } else {
        // Measured, the part is there for every test of it.
        for (CheckType same : testsOfThePartOf(type)) changed = types.erase(same) > 0 || changed;
    }
    if (!changed) return;
    // An empty list is stored as no key at all, the same state that resetAllScores leaves.
    if (types.empty()) {
        defaults.removeObjectForKey(kMissingPartsKey);
        return;
    }
    defaults.setValue(kMissingPartsKey,
                      os::Value(std::vector<int64_t>(types.begin(), types.end())));
}

bool CustomSetting::isPartMissing(CheckType type) {
    // With CheckTypeFlashlight stored, asking for CheckTypeFlashlightPro also answers true.
    const std::set<CheckType> sameParts = testsOfThePartOf(type);
    for (const auto& stored : os::UserDefaults::standard().arrayForKey(kMissingPartsKey))
        if (sameParts.count(static_cast<CheckType>(os::intValue(stored)))) return true;
    return false;
}

// A bulk change that is not counted as a run: dates, run counts and missing-part notes stay as
// they are.
void CustomSetting::setScoreOfSupportedTests(CheckScore score) {
    DBHelper::getInstance().exeSQL("UPDATE checkup SET score=? WHERE isEnabled=1 AND isSupported=1",
                                   {int64_t{score}});
}

std::vector<CustomSetting::TestScore> CustomSetting::supportedTestScores() {
    std::vector<TestScore> scores;
    forEachEnabledRow([&scores](CheckType type, int64_t score, bool supported, int64_t) {
        if (supported) scores.push_back({type, static_cast<CheckScore>(score)});
        // False keeps the walk going, since true would stop it after this row.
        return false;
    });
    return scores;
}

std::vector<CustomSetting::CatalogueRow> CustomSetting::enabledCatalogueRows() {
    std::vector<CatalogueRow> list;
    // Unsupported rows are included and flagged. The id settles the order of rows that share a
    // position.
    DBStatement statement = DBHelper::getInstance().rawQuery(
        "SELECT id, name, isSupported, score FROM checkup WHERE isEnabled=1 "
        "ORDER BY group_id, item_order, id");
    while (statement.next())
        list.push_back({static_cast<CheckType>(statement.columnInt(0)),
                        statement.columnText(1).value_or(""), statement.columnInt(2) != 0,
                        static_cast<CheckScore>(statement.columnInt(3))});
    return list;
}

CheckScore CustomSetting::storedScore(CheckType type) {
    DBStatement statement =
        DBHelper::getInstance().rawQuery("SELECT score FROM checkup WHERE id=?", {int64_t{type}});
    // A type without a row counts as not tested. Disabled rows are still answered.
    return statement.next() ? static_cast<CheckScore>(statement.columnInt(0)) : CheckScoreNotTested;
}

std::map<CheckType, int64_t> CustomSetting::testRunCounts() {
    std::map<CheckType, int64_t> counts;
    // Has no filter, so disabled and unsupported tests are counted too.
    DBStatement statement = DBHelper::getInstance().rawQuery("SELECT id, times FROM checkup");
    while (statement.next())
        counts[static_cast<CheckType>(statement.columnInt(0))] = statement.columnInt(1);
    return counts;
}

bool CustomSetting::testStatement(const RowPredicate& predicate) {
    // Calling an empty std::function throws, so a missing predicate is answered with false up
    // front.
    if (!predicate) return false;
    return forEachEnabledRow(predicate);
}

bool CustomSetting::isAnyTestFailed() {
    // Looks at every enabled row, supported or not, and stops at the first score of 0.
    return testStatement([](CheckType, int64_t score, bool, int64_t) { return score == 0; });
}

// Returns one record for each enabled row that the predicate accepts, in catalogue order, and an
// empty array without a predicate.
os::Value CustomSetting::testInfoWithStatement(const RowPredicate& predicate) {
    os::Value records = os::Value::array();
    if (!predicate) return records;
    forEachEnabledRow([&](CheckType id, int64_t score, bool supported, int64_t group) {
        if (predicate(id, score, supported, group)) {
            os::Value record = os::Value::object();
            record[kTestID] = id;
            record[kTestScore] = score;
            record[kTestSupported] = supported ? 1 : 0;
            record[kTestGroupID] = group;
            records.push_back(std::move(record));
        }
        // The predicate's answer only selects records. Returning it here would end the walk at the
        // first match.
        return false;
    });
    return records;
}

namespace {

std::vector<CheckType> failedSupportedTests() {
    std::vector<CheckType> types;
    // Unlike isAnyTestFailed, this leaves out failed rows that the model does not support.
    const os::Value records = CustomSetting::testInfoWithStatement(
        [](CheckType, int64_t score, bool supported, int64_t) { return supported && score == 0; });
    for (const auto& record : records) types.push_back(record[kTestID].get<CheckType>());
    return types;
}

}  // namespace

std::vector<std::string> CustomSetting::failedTestNames() {
    std::vector<std::string> names;
    for (CheckType type : failedSupportedTests()) names.push_back(TestUtil::getTestName(type));
    return names;
}

std::vector<std::string> CustomSetting::failedTestNamesWithProNotice() {
    const std::vector<CheckType> professional = allProfessionalTests();
    std::vector<std::string> names;
    for (CheckType type : failedSupportedTests()) {
        std::string name = TestUtil::getTestName(type);
        // A professional test gets the translated label in brackets after its name.
        if (std::find(professional.begin(), professional.end(), type) != professional.end())
            name = os::format("%@ (%@)", name,
                              CustomUtil::langStr("LOCALIZE_CHECKVIEW_TEST_PROFESSIONAL"));
        names.push_back(std::move(name));
    }
    return names;
}

os::Value CustomSetting::getScoreArray() {
    const std::vector<ScoreRow> rows = supportedScoreRows();
    // Also true when there are no rows, because all_of holds for an empty range. Both cases give
    // an empty array.
    const bool untested =
        std::all_of(rows.begin(), rows.end(), [](const ScoreRow& row) { return row.score == -1; });
    if (untested) return os::Value::array();
    // Passed flag per record, in query order.
    std::vector<std::pair<CheckType, int64_t>> records;
    // Only a score of 100 counts as passed, so a test not yet run is reported as 0 once any other
    // has been run.
    for (const auto& row : rows) records.emplace_back(row.id, row.score == 100 ? 1 : 0);
    for (const auto& pair : kCameraPairs) {
        std::optional<int64_t> camera, face;
        removePairMembers(records, pair, camera, face);
        // Both halves must have passed, and an absent one counts as not passed. With 16 at 100 and
        // 2016 at 0, the single record for 16 says 0.
        const bool passed = camera.value_or(0) == 1 && face.value_or(0) == 1;
        // Merged records go to the end, so they leave the query order of the others.
        records.emplace_back(pair.camera, passed ? 1 : 0);
    }
    os::Value list = os::Value::array();
    for (const auto& [id, result] : records) {
        os::Value record = os::Value::object();
        record["ITEM_ID"] = os::format("%d", id);
        record["RESULT"] = result;
        list.push_back(std::move(record));
    }
    return list;
}

// Sorts the supported tests into three lists of ids by score. Unlike getScoreArray it has no
// shortcut for an untested device, so all three lists are present even when empty.
os::Value CustomSetting::getScoreDict() {
    std::vector<std::pair<CheckType, int64_t>> records;
    for (const auto& row : supportedScoreRows()) records.emplace_back(row.id, row.score);
    for (const auto& pair : kCameraPairs) {
        std::optional<int64_t> camera, face;
        removePairMembers(records, pair, camera, face);
        int64_t merged = 100;
        // A failed or absent half outweighs an untested one: 0 with -1 gives 0, while 100 with -1
        // gives -1.
        if (!camera || !face || *camera == 0 || *face == 0)
            merged = 0;
        else if (*camera == -1 || *face == -1)
            merged = -1;
        records.emplace_back(pair.camera, merged);
    }
    os::Value pass = os::Value::array(), exams = os::Value::array(), undone = os::Value::array();
    for (const auto& [id, score] : records) {
        const std::string text = os::format("%d", id);
        // A score other than 100, 0 or -1 lands in none of the lists.
        if (score == 100)
            pass.push_back(text);
        else if (score == 0)
            exams.push_back(text);
        else if (score == -1)
            undone.push_back(text);
    }
    os::Value dictionary = os::Value::object();
    dictionary["pass"] = std::move(pass);
    dictionary["exams"] = std::move(exams);
    dictionary["undone"] = std::move(undone);
    return dictionary;
}
