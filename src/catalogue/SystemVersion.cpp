// The running system's version, as the device reports it.
#include "catalogue/CatalogueTables.h"

namespace catalogue {

std::string runningSystemVersion() {
    return {};
}

}  // namespace catalogue
