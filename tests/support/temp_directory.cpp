/*
 * Moves the process into a fresh temporary directory and back again, so relative names given to
 * the file helpers land there. The working directory belongs to the whole process, so nested
 * objects must end in reverse order.
 */
#include "support/temp_directory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace peltra::testing {

TempDirectory::TempDirectory() {
    previous_ = std::filesystem::current_path().string();
    std::string pattern = (std::filesystem::temp_directory_path() / "peltra-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    if (made == nullptr || chdir(made) != 0) ADD_FAILURE() << "cannot make a temporary directory";
    path_ = std::filesystem::current_path().string();
}

TempDirectory::~TempDirectory() {
    // Leave first, so the directory being removed is not the current one.
    if (chdir(previous_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << previous_;
    std::error_code ignored;
    // Gives the owner full rights again, as a test may have taken them away and remove_all needs
    // them to empty the directory.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
}

void write_file(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
}

std::string read_file(const std::string& name) {
    std::ostringstream bytes;
    bytes << std::ifstream(name, std::ios::binary).rdbuf();
    return bytes.str();
}

bool file_exists(const std::string& name) {
    return std::filesystem::exists(name);
}

void make_directory(const std::string& name) {
    std::filesystem::create_directories(name);
}

}  // namespace peltra::testing
