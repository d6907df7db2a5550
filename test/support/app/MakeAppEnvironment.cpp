/*
 * Makes a new AppEnvironment per call, destroyed correctly despite the void pointer.
 */
#include "TestEnvironment.h"
#include "app/AppEnvironment.h"

namespace kvtest {

std::shared_ptr<void> makeAppEnvironment() {
    return std::make_shared<AppEnvironment>();
}

}  // namespace kvtest
