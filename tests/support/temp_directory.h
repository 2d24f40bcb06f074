// A fresh, empty directory made the working directory for one test, and the files in it.
#pragma once

#include <string>

namespace peltra::testing {

class TempDirectory {
  public:
    // Creates the directory under the system's temporary directory and changes into it.
    TempDirectory();
    // Changes back to the directory that was current before and removes everything.
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::string& path() const { return path_; }

  private:
    std::string previous_;
    std::string path_;
};

// Whole files as bytes, names relative to the working directory.
void write_file(const std::string& name, const std::string& bytes);
std::string read_file(const std::string& name);
bool file_exists(const std::string& name);
void make_directory(const std::string& name);

}  // namespace peltra::testing
