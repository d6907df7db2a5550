// A data folder's database file as the launch reads its newest date before the app opens it: any
// bytes give a date or none, and the file is left as it was.
#include <fstream>
#include <optional>
#include <string>

#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "core/DBHelper.h"
#include "os/Sandbox.h"

namespace kvfuzz {

int storedDates(const uint8_t* data, size_t size) {
    const Scope scope;
    const std::filesystem::path file = scope.root() / "kestrelvale4.sqlite";
    const std::string bytes(textOf(data, size));
    std::ofstream(file, std::ios::binary) << bytes;
    (void)DBHelper::newestStoredDate(file);
    (void)DBHelper::newestStoredDate(file, 1e9);
    check(os::file::read(file).value_or("") == bytes, "the file is only read");
    return 0;
}

}  // namespace kvfuzz
