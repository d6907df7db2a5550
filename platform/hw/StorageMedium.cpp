#include "hw/StorageMedium.h"

#include <fcntl.h>

#include "hw/Device.h"
#include "os/Sandbox.h"

namespace hw {

void StorageMedium::wroteThrough(const std::filesystem::path& path) {
    if (!Device::current().fault(kPartStorage).dead) return;
    // The cells did not keep the data: the file is emptied by its opening.
    os::file::openRegular(path, O_WRONLY | O_TRUNC);
}

}  // namespace hw
