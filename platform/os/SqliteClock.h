#pragma once
// SQLite's 'now' and CURRENT_TIMESTAMP follow os::Clock: a VFS that wraps the default one and
// answers only the current time is made SQLite's default. Connections opened before the call keep
// the VFS they were opened with.
namespace os {

// Idempotent and thread-safe; returns whether the shim is in place.
bool installSqliteClock();

}  // namespace os
