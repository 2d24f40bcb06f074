/*
 * Lets getcwd allocate a buffer of whatever length is needed, copies it and frees it.
 */
#include "platform/files/current_directory.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace peltra {

int current_directory(std::string& path) {
    char* name = getcwd(nullptr, 0);
    if (name == nullptr) return errno;
    path = name;
    free(name);
    return 0;
}

}  // namespace peltra
