#include "hw/StorageMedium.h"

#include <system_error>

#include "hw/Device.h"

namespace hw {

void StorageMedium::wroteThrough(const std::filesystem::path& path) {
    if (!Device::current().fault(kPartStorage).dead) return;
    // The cells did not keep the data.
    std::error_code ignored;
    std::filesystem::resize_file(path, 0, ignored);
}

}  // namespace hw
