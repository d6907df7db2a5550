// The module itself opens paths.
#include <fcntl.h>

int openIt(const char* path) {
    return ::open(path, O_RDONLY);
}
