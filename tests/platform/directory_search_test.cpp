/*
 * Checks a DOS-style file search over Linux folders, and the call that gives the working
 * directory. A search starts with a pattern and attribute bits, which fill an entry, and goes on
 * with that same entry until no name is left. The fixture fills a temporary directory with names
 * chosen to match or just miss the patterns, and the tests reach them by relative paths.
 */
#include "platform/files/directory_search.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

#include "platform/files/current_directory.h"
#include "support/temp_directory.h"

namespace peltra {
namespace {

using testing::make_directory;
using testing::write_file;

class DirectorySearchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A directory whose name fits *.cvx shows that the attribute bits, not the pattern alone,
        // decide whether it is listed.
        make_directory("sub.cvx");
        make_directory("inner");
        for (const char* name : {"b.cvx", "A.CVX", "c.Cvx", "d.txt", "noext", "e.cvx.bak",
                                 ".hidden.cvx", "inner/x.cvx", "inner/y.CVX", "inner/z.txt"}) {
            write_file(name, "");
        }
    }

    // Built with the fixture object, before SetUp runs, so the relative names created there land
    // inside it.
    testing::TempDirectory directory;
};

// Every name the search gives for spec, or the status of find_first_file as "#n".
std::vector<std::string> names(const std::string& spec, uint16_t attributes = 0) {
    FileEntry entry;
    int status = find_first_file(spec.c_str(), attributes, entry);
    if (status != 0) return {"#" + std::to_string(status)};
    std::vector<std::string> found;
    do {
        // The name is copied out before find_next_file overwrites the entry. The loop ends on any
        // non-zero status, so the check after it tells a normal end from an error.
        found.push_back(entry.name);
    } while ((status = find_next_file(entry)) == 0);
    EXPECT_EQ(status, search_no_more);
    return found;
}

using Names = std::vector<std::string>;

TEST_F(DirectorySearchTest, ListsOrdinaryFilesOfTheExtensionSortedByName) {
    struct Case {
        std::string spec;
        Names expected;
    };
    // The extension starts at the last dot, so e.cvx.bak matches *.BAK but not *.cvx, while "*."
    // takes only names without one. Status 2 means the folder exists but nothing fits; status 3
    // means the path before the pattern is missing or is not a folder.
    const std::vector<Case> cases = {
        {"*.CVX", {"A.CVX", "b.cvx", "c.Cvx"}},
        {"*.cvx", {"A.CVX", "b.cvx", "c.Cvx"}},
        {"*.*", {"A.CVX", "b.cvx", "c.Cvx", "d.txt", "e.cvx.bak", "noext"}},
        {"*", {"A.CVX", "b.cvx", "c.Cvx", "d.txt", "e.cvx.bak", "noext"}},
        {"*.", {"noext"}},
        {"*.c?x", {"A.CVX", "b.cvx", "c.Cvx"}},
        {"*.BAK", {"e.cvx.bak"}},
        {"inner/*.cvx", {"x.cvx", "y.CVX"}},
        {"INNER/*.cvx", {"x.cvx", "y.CVX"}},
        {directory.path() + "/inner/*.TXT", {"z.txt"}},
        {"./*.txt", {"d.txt"}},
        {"*.zzz", {"#2"}},
        {"nowhere/*.cvx", {"#3"}},
        {"d.txt/*.cvx", {"#3"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(c.spec), c.expected) << c.spec;
}

TEST_F(DirectorySearchTest, TheRootIsADirectoryLikeAnyOther) {
    // What the root holds differs between machines, so only a path failure is ruled out. The list
    // has at least one element even on failure, which makes front() valid.
    EXPECT_NE(names("/*").front(), "#3");
}

TEST_F(DirectorySearchTest, AttributeBitsAddDirectoriesAndDotFiles) {
    // The bits add to the ordinary files; they do not replace them.
    EXPECT_EQ(names("*.cvx", attribute_directory), (Names{"A.CVX", "b.cvx", "c.Cvx", "sub.cvx"}));
    EXPECT_EQ(names("*.cvx", attribute_hidden), (Names{".hidden.cvx", "A.CVX", "b.cvx", "c.Cvx"}));
}

TEST_F(DirectorySearchTest, AFailedSearchLeavesTheEntryAlone) {
    FileEntry entry;
    entry.name = "untouched";
    EXPECT_EQ(find_first_file("*.zzz", 0, entry), search_no_file);
    EXPECT_EQ(find_first_file("nowhere/*.*", 0, entry), search_no_path);
    EXPECT_EQ(entry.name, "untouched");
    EXPECT_EQ(find_next_file(entry), search_no_more)
        << "a failed search leaves nothing to continue";
}

TEST_F(DirectorySearchTest, TheEntryCarriesSizeAttributeAndDosTimeOfLastWrite) {
    write_file("dated.cvx", "twelve bytes");
    tm local{};
    local.tm_year = 2024 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 9;
    local.tm_hour = 13;
    local.tm_min = 45;
    local.tm_sec = 31;
    // A negative value lets mktime work out daylight saving, so the local time stays 13:45:31.
    local.tm_isdst = -1;
    timespec times[2] = {{mktime(&local), 0}, {mktime(&local), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, "dated.cvx", times, 0), 0);
    chmod("dated.cvx", 0444);
    FileEntry entry;
    ASSERT_EQ(find_first_file("*.cvx", 0, entry), 0);
    // The assertion also ends the loop if the search runs out before the name turns up.
    while (entry.name != "dated.cvx")
        ASSERT_EQ(find_next_file(entry), 0);
    EXPECT_EQ(entry.size, 12u);
    EXPECT_EQ(entry.attribute, attribute_archive | attribute_read_only);
    // The year counts from 1980 and the month from 1, so tm_mon 2 becomes 3: 44 << 9 | 3 << 5 | 9
    // = 22633.
    EXPECT_EQ(entry.date, (2024 - 1980) << 9 | 3 << 5 | 9);
    // Seconds are stored in steps of two, so 31 becomes 15 and the odd second is lost.
    EXPECT_EQ(entry.time, 13 << 11 | 45 << 5 | 31 / 2);
}

TEST(CurrentDirectoryTest, GivesTheWorkingDirectoryWithoutATrailingSlash) {
    testing::TempDirectory directory;
    std::string path = "unchanged";
    ASSERT_EQ(current_directory(path), 0);
    EXPECT_EQ(path, directory.path());
    std::string before = directory.path();
    ASSERT_EQ(chdir("/"), 0);
    EXPECT_EQ(current_directory(path), 0);
    EXPECT_EQ(path, "/");
    // The working directory belongs to the whole process, so the test goes back before its
    // temporary directory is destroyed.
    ASSERT_EQ(chdir(before.c_str()), 0);
}

}  // namespace
}  // namespace peltra
