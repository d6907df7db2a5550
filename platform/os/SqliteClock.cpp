#include "os/SqliteClock.h"

#include <sqlite3.h>

#include <cmath>
#include <mutex>

#include "os/Clock.h"

namespace os {

namespace {

// Julian day number of 1970-01-01 00:00:00 UTC, in milliseconds (SQLite's unit for
// xCurrentTimeInt64).
constexpr sqlite3_int64 kUnixEpochJulianMillis = 210866760000000LL;

int currentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    *out = kUnixEpochJulianMillis +
           static_cast<sqlite3_int64>(std::floor(Clock::shared().now() * 1000.0));
    return SQLITE_OK;
}

int currentTime(sqlite3_vfs*, double* out) {
    *out = Clock::shared().now() / 86400.0 + 2440587.5;
    return SQLITE_OK;
}

}  // namespace

bool installSqliteClock() {
    // A copy of the default VFS (same methods and app data, so its own calls keep working) that
    // differs only in the time; SQLite keeps a pointer to it for the life of the process.
    static sqlite3_vfs vfs{};
    static bool installed = false;
    static std::once_flag once;
    std::call_once(once, [] {
        if (sqlite3_initialize() != SQLITE_OK) return;
        sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
        if (!base) return;
        vfs = *base;
        vfs.pNext = nullptr;
        vfs.zName = "kv-clock";
        vfs.xCurrentTime = currentTime;
        if (vfs.iVersion >= 2) vfs.xCurrentTimeInt64 = currentTimeInt64;
        installed = sqlite3_vfs_register(&vfs, 1) == SQLITE_OK;
    });
    return installed;
}

}  // namespace os
