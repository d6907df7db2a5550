#pragma once
// The mach_spec table (per-model size, weight, camera, screen and sensor rows): refilled from the
// rows the app carries when its version changes. The rows are the catalogue's; the refill lives in
// core because it writes through DBHelper and reports through CustomSetting, which sit above the
// catalogue.

namespace catalogue {

// Empties mach_spec and inserts every carried row, in one transaction on the shared connection.
// Returns whether the table now holds the carried rows; on a failure the previous rows are kept.
bool refillMachSpec();

}  // namespace catalogue
