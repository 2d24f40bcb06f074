#include "cli/memory_copy.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "support/temp_directory.h"

namespace peltra {
namespace {

int file_of(const std::string& name, const std::string& text, off_t size) {
    int fd = open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    EXPECT_EQ(ftruncate(fd, size), 0);
    EXPECT_EQ(lseek(fd, 0, SEEK_SET), 0);
    return fd;
}

// What is copied reads back whole from the copy's path; what passes the bound is refused
// and holds nothing (a pipe without end would take all memory).
TEST(MemoryCopy, HoldsAFileWholeAndRefusesOnePastTheBound) {
    testing::TempDirectory directory;
    const std::string text = ":00000001FF\r\n";
    int small = file_of("small.hex", text, static_cast<off_t>(text.size()));
    MemoryCopy copy;
    std::string error;
    ASSERT_TRUE(copy_into_memory(small, copy, error)) << error;
    close(small);
    int reread = open(copy.path.c_str(), O_RDONLY | O_CLOEXEC);
    char back[64] = {};
    EXPECT_EQ(read(reread, back, sizeof back), static_cast<ssize_t>(text.size()));
    EXPECT_EQ(std::string(back), text);
    close(reread);
    close(copy.descriptor);

    int large = file_of("large.hex", text, static_cast<off_t>(memory_copy_limit) + 1);
    MemoryCopy refused;
    EXPECT_FALSE(copy_into_memory(large, refused, error));
    close(large);
    EXPECT_EQ(error, "more than 64 MiB, more than any file a download sends");
    EXPECT_EQ(refused.descriptor, -1);
}

}  // namespace
}  // namespace peltra
