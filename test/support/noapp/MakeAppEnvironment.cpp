/*
 * Gives a null environment, so this definition needs no app header.
 */
#include "TestEnvironment.h"

namespace kvtest {

std::shared_ptr<void> makeAppEnvironment() {
    return nullptr;
}

}  // namespace kvtest
