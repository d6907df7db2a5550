// Refills the mach_spec table (per-model size, weight, camera, screen and sensor rows).
#include "core/MachSpec.h"

#include <string>

#include "catalogue/CatalogueData.h"
#include "core/CustomSetting.h"
#include "core/DBHelper.h"

namespace catalogue {

bool refillMachSpec() {
    auto& db = DBHelper::getInstance();
    // One transaction (a savepoint inside the launch's): a failure part way leaves the previous
    // rows instead of a half-filled table.
    DBTransaction transaction(db);
    if (!transaction.active()) {
        CustomSetting::showInfoOnMonitor(
            "Refilling mach_spec could not start; the table is unchanged.");
        return false;
    }
    bool ok = db.exeSQL("DELETE FROM mach_spec");
    for (const auto& row : kMachSpecRows) {
        if (!ok) break;
        ok = db.exeSQL("INSERT INTO mach_spec VALUES(?, ?, ?)",
                       {std::string(row.mach), std::string(row.key), std::string(row.value)});
    }
    if (ok) ok = transaction.commit();
    if (!ok)
        CustomSetting::showInfoOnMonitor(
            "Refilling mach_spec failed; the previous rows were kept.");
    return ok;
}

}  // namespace catalogue
