/*
 * Builds a tree of data folders in a temporary working directory, points environment variables at
 * it and checks which copy find_data_file picks. The variables change between lookups, so the
 * order of the steps matters.
 */
#include "platform/files/data_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/temp_directory.h"

namespace peltra {
namespace {

using testing::make_directory;
using testing::TempDirectory;
using testing::write_file;

// The current directory first, then the user's data folder, then the system's, in order;
// the defaults when the variables are unset.
TEST(DataFiles, FoundInTheCurrentDirectoryFirstThenTheDataFolders) {
    TempDirectory folder;
    for (const char* dir : {"home", "home/peltra", "one", "one/peltra", "two", "two/peltra", "user",
                            "user/.local", "user/.local/share", "user/.local/share/peltra"})
        make_directory(dir);
    // Only the places count, not the contents: a name stored in two folders shows which one wins,
    // and a name stored in one shows that the search gets that far.
    write_file("cv_help.txt", "here");
    write_file("home/peltra/cv_help.txt", "home");
    write_file("home/peltra/cv20help.txt", "home");
    write_file("one/peltra/cv20help.txt", "one");
    write_file("two/peltra/cv42help.txt", "two");
    write_file("user/.local/share/peltra/cv60help.txt", "default home");
    std::string at = folder.path() + "/";
    setenv("XDG_DATA_HOME", (at + "home").c_str(), 1);
    // The relative entry and the empty one between the two colons must not stop the search from
    // reaching "two".
    setenv("XDG_DATA_DIRS", ("relative:" + at + "one::" + at + "two").c_str(), 1);
    EXPECT_EQ(find_data_file("cv_help.txt"), "cv_help.txt");
    EXPECT_EQ(find_data_file("CV_HELP.TXT"), "cv_help.txt");  // as DOS matched names, as found
    EXPECT_EQ(find_data_file("cv20help.txt"), at + "home/peltra/cv20help.txt");
    EXPECT_EQ(find_data_file("cv42help.txt"), at + "two/peltra/cv42help.txt");
    // This file lies only in the default user folder, which is not searched while XDG_DATA_HOME is
    // set.
    EXPECT_EQ(find_data_file("cv60help.txt"), "");

    const char* home = std::getenv("HOME");
    // The value is copied because setenv may invalidate the pointer that getenv returned.
    std::string saved_home = home ? home : "";
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", (at + "user").c_str(), 1);
    EXPECT_EQ(find_data_file("cv60help.txt"), at + "user/.local/share/peltra/cv60help.txt");
    EXPECT_EQ(find_data_file("cv20help.txt"), at + "one/peltra/cv20help.txt");
    unsetenv("XDG_DATA_DIRS");
    setenv("HOME", saved_home.c_str(), 1);
}

}  // namespace
}  // namespace peltra
