#include "platform/files/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/dos_names.h"
#include "support/file_size_limit.h"
#include "support/temp_directory.h"

namespace peltra {
namespace {

using testing::read_file;
using testing::write_file;

class TextFileTest : public ::testing::Test {
  protected:
    testing::TempDirectory directory;
};

// Everything read_char gives until the end of the file.
std::string read_all(TextFile* file) {
    std::string text;
    for (int c = read_char(file); c >= 0; c = read_char(file))
        text += static_cast<char>(c);
    return text;
}

std::string write_all(const char* name, OpenMode mode, const std::string& text) {
    TextFile* file = open_text_file(name, mode);
    EXPECT_NE(file, nullptr);
    if (file == nullptr) return "";
    for (char c : text)
        EXPECT_EQ(write_char(file, static_cast<uint8_t>(c)), 0);
    EXPECT_EQ(close_text_file(file), 0);
    return read_file(name);
}

TEST_F(TextFileTest, ReadingTurnsCrLfIntoLfKeepsLoneCrAndStopsAtCtrlZ) {
    struct Case {
        std::string stored, read;
    };
    const std::vector<Case> cases = {
        {"one\r\ntwo\r\n", "one\ntwo\n"},
        {"a\rb\r", "a\rb\r"},
        {"\r\r\n\n", "\r\n\n"},
        {"before\x1A"
         "after\r\n",
         "before"},
        {"a\r\x1A\r\n", "a\r"},
        {"no final line end", "no final line end"},
        {"", ""},
    };
    for (const Case& c : cases) {
        write_file("case.txt", c.stored);
        TextFile* file = open_text_file("case.txt", OpenMode::read);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(read_all(file), c.read) << "stored: " << ::testing::PrintToString(c.stored);
        EXPECT_EQ(read_char(file), -1) << "the end stays the end";
        EXPECT_EQ(close_text_file(file), 0);
    }
}

TEST_F(TextFileTest, ReadLineEndsAtEachLfAndAtTheEnd) {
    write_file("lines.txt", "one\r\ntwo\r\nthree");
    TextFile* file = open_text_file("lines.txt", OpenMode::read);
    ASSERT_NE(file, nullptr);
    char line[16];
    std::vector<std::string> lines;
    while (read_line(file, line, sizeof line) != nullptr)
        lines.emplace_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"one\n", "two\n", "three"}));
    write_file("long.txt", "abcdefgh\r\n");
    TextFile* long_file = open_text_file("long.txt", OpenMode::read);
    ASSERT_NE(long_file, nullptr);
    char small[4];
    ASSERT_NE(read_line(long_file, small, sizeof small), nullptr);
    EXPECT_STREQ(small, "abc");
    close_text_file(long_file);
    close_text_file(file);
}

TEST_F(TextFileTest, WritingStoresLfAsCrLfAndEmptiesAnExistingFile) {
    write_file("out.txt", "old contents that must go");
    EXPECT_EQ(write_all("out.txt", OpenMode::write, "a\nb\rc\n"), "a\r\nb\rc\r\n");
}

TEST_F(TextFileTest, AppendingRemovesOneCtrlZThatIsTheLastByte) {
    struct Case {
        std::string stored, appended;
    };
    const std::vector<Case> cases = {
        {"old\r\n\x1A", "old\r\nnew\r\n"},
        {"old\x1A\x1A", "old\x1Anew\r\n"},
        {"a\x1A"
         "b",
         "a\x1A"
         "bnew\r\n"},
        {"old\r\n", "old\r\nnew\r\n"},
    };
    for (const Case& c : cases) {
        write_file("log.txt", c.stored);
        EXPECT_EQ(write_all("log.txt", OpenMode::append, "new\n"), c.appended)
            << "stored: " << ::testing::PrintToString(c.stored);
    }
    EXPECT_EQ(write_all("fresh.txt", OpenMode::append, "x\n"), "x\r\n");
}

TEST_F(TextFileTest, TellAndSeekAgreeOnRawOffsetsThroughCrLfPairs) {
    write_file("pages.txt", "first\r\nsecond\r\nthird\x1A");
    TextFile* file = open_text_file("pages.txt", OpenMode::read);
    ASSERT_NE(file, nullptr);
    char line[32];
    std::vector<long> starts;
    std::vector<std::string> lines;
    for (long at = tell_file(file); read_line(file, line, sizeof line); at = tell_file(file)) {
        starts.push_back(at);
        lines.emplace_back(line);
    }
    EXPECT_EQ(starts, (std::vector<long>{0, 7, 15}));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "third");
    for (size_t i : {1u, 0u, 2u}) {
        ASSERT_EQ(seek_file(file, starts[i]), 0);
        ASSERT_NE(read_line(file, line, sizeof line), nullptr) << "after the Ctrl-Z too";
        EXPECT_EQ(line, lines[i]);
    }
    rewind_file(file);
    EXPECT_EQ(read_all(file), "first\nsecond\nthird");
    close_text_file(file);
}

// A file held in memory reads as it was when it was held, whatever is written to it after,
// in text mode as before, with its length and positions; one past the limit is not held.
TEST_F(TextFileTest, AHeldFileReadsAsItWasWhenHeld) {
    write_file("held.txt",
               "first\r\nsecond\x1A"
               "after");
    TextFile* file = open_text_file("held.txt", OpenMode::read);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(read_char(file), 'f');
    EXPECT_EQ(hold_in_memory(file, 1000), HoldResult::held);
    write_file("held.txt", "changed on disk, and longer than it was");
    EXPECT_EQ(read_all(file), "first\nsecond") << "from its start";
    EXPECT_EQ(file_length(file), 19);
    ASSERT_EQ(seek_file(file, 7), 0);
    EXPECT_EQ(tell_file(file), 7);
    EXPECT_EQ(read_all(file), "second");
    close_text_file(file);

    write_file("large.txt", std::string(1001, 'x'));
    file = open_text_file("large.txt", OpenMode::read);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(hold_in_memory(file, 1000), HoldResult::too_large);
    EXPECT_EQ(read_all(file), std::string(1001, 'x')) << "rewound";
    close_text_file(file);

    write_file("empty.txt", "");
    file = open_text_file("empty.txt", OpenMode::read);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(hold_in_memory(file, 1000), HoldResult::held);
    EXPECT_EQ(read_char(file), -1);
    EXPECT_EQ(file_length(file), 0);
    close_text_file(file);
}

TEST_F(TextFileTest, FullBufferingWithTheCallersBufferKeepsEveryByte) {
    std::vector<char> buffer(16384);
    TextFile* file = open_text_file("big.txt", OpenMode::write);
    ASSERT_NE(file, nullptr);
    set_file_buffer(file, buffer.data(), buffer.size());
    std::string expected;
    for (int i = 0; i < 5000; ++i) {
        std::string line = std::to_string(i) + "\n";
        for (char c : line)
            ASSERT_EQ(write_char(file, static_cast<uint8_t>(c)), 0);
        expected += std::to_string(i) + "\r\n";
    }
    EXPECT_EQ(close_text_file(file), 0);
    EXPECT_EQ(read_file("big.txt"), expected);
}

TEST_F(TextFileTest, AMemoryFileHoldsWhatADiskFileWouldAndTellsItsLength) {
    std::vector<char> buffer(16);
    std::string memory, expected;
    TextFile* file = open_memory_text_file(memory);
    ASSERT_NE(file, nullptr);
    set_file_buffer(file, buffer.data(), buffer.size());
    for (int i = 0; i < 100; ++i) {
        std::string line = ":" + std::to_string(i) + "\n";
        for (char c : line)
            ASSERT_EQ(write_char(file, static_cast<uint8_t>(c)), 0);
        expected += ":" + std::to_string(i) + "\r\n";
        EXPECT_EQ(tell_file(file), static_cast<long>(expected.size()));
    }
    EXPECT_EQ(close_text_file(file), 0);
    EXPECT_EQ(memory, expected);
    EXPECT_TRUE(std::filesystem::is_empty(directory.path()));
}

TEST_F(TextFileTest, TellGivesTheBytesOfAFileBeingWritten) {
    TextFile* file = open_text_file("told.txt", OpenMode::write);
    ASSERT_NE(file, nullptr);
    std::vector<char> buffer(8);
    set_file_buffer(file, buffer.data(), buffer.size());
    for (char c : std::string("one\ntwo\nthree"))
        ASSERT_EQ(write_char(file, static_cast<uint8_t>(c)), 0);
    EXPECT_EQ(tell_file(file), 15);
    EXPECT_EQ(close_text_file(file), 0);
}

TEST_F(TextFileTest, ClosingAllOnAnOrderlyEndWritesOutWhatIsBuffered) {
    std::vector<char> buffer(16384);
    TextFile* capture = open_text_file("capture.cvc", OpenMode::write);
    TextFile* upload = open_text_file("upload.cve", OpenMode::append);
    ASSERT_NE(capture, nullptr);
    ASSERT_NE(upload, nullptr);
    set_file_buffer(capture, buffer.data(), buffer.size());
    for (char c : std::string("OK\n"))
        write_char(capture, static_cast<uint8_t>(c));
    write_char(upload, ':');
    EXPECT_EQ(read_file("capture.cvc"), "");  // still in the buffer
    close_all_text_files();
    EXPECT_EQ(read_file("capture.cvc"), "OK\r\n");
    EXPECT_EQ(read_file("upload.cve"), ":");
}

// The handler of a fatal signal writes out what files being written buffer, leaving them
// open; files being read are left alone.
TEST_F(TextFileTest, TheWriteOutOnAFatalSignalLeavesEachFileWithWhatItHad) {
    std::vector<char> buffer(16384);
    write_file("source.cvx", "BTN 1:A\r\n");
    TextFile* source = open_text_file("source.cvx", OpenMode::read);
    TextFile* capture = open_text_file("capture.cvc", OpenMode::write);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(capture, nullptr);
    set_file_buffer(capture, buffer.data(), buffer.size());
    for (char c : std::string("OK\nlast"))
        write_char(capture, static_cast<uint8_t>(c));
    EXPECT_EQ(read_char(source), 'B');
    write_out_text_files_now();
    EXPECT_EQ(read_file("capture.cvc"), "OK\r\nlast");
    EXPECT_EQ(read_char(source), 'T');
    write_char(capture, '\n');
    close_all_text_files();
    EXPECT_EQ(read_file("capture.cvc"), "OK\r\nlast\r\n") << "nothing written twice";
}

// Past the file-size limit every write fails, as on a full disk.
TEST_F(TextFileTest, AWriteThatNeverReachesTheFileIsReported) {
    testing::FileSizeLimit limit(0);
    std::vector<char> buffer(16384);
    TextFile* small = open_text_file("small.txt", OpenMode::write);
    ASSERT_NE(small, nullptr);
    set_file_buffer(small, buffer.data(), buffer.size());
    EXPECT_EQ(write_char(small, 'x'), 0) << "still in the buffer";
    EXPECT_NE(close_text_file(small), 0) << "the flush at close fails";

    TextFile* large = open_text_file("large.txt", OpenMode::write);
    ASSERT_NE(large, nullptr);
    set_file_buffer(large, buffer.data(), buffer.size());
    int failures = 0;
    for (int i = 0; i < 40000; ++i)
        failures += write_char(large, '\n') != 0;
    EXPECT_GT(failures, 0);
    EXPECT_TRUE(file_write_failed(large));
    EXPECT_NE(close_text_file(large), 0);
}

TEST_F(TextFileTest, OpensFailForMissingFilesMissingDirectoriesAndDirectories) {
    testing::make_directory("folder");
    EXPECT_EQ(open_text_file("absent.txt", OpenMode::read), nullptr);
    EXPECT_EQ(open_text_file("nowhere/new.txt", OpenMode::write), nullptr);
    EXPECT_EQ(open_text_file("nowhere/new.txt", OpenMode::append), nullptr);
    EXPECT_EQ(open_text_file("folder", OpenMode::read), nullptr);
    EXPECT_EQ(open_text_file("folder", OpenMode::write), nullptr);
}

// A FIFO would hold the open until another program came to its other end, and a device
// never ends: neither opens, in any mode, and nothing waits. The alarm ends a test that
// would wait for ever.
TEST_F(TextFileTest, OnlyRegularFilesOpenAndNoOpenWaits) {
    ASSERT_EQ(mkfifo("pipe.cvx", 0600), 0);
    std::filesystem::create_symlink("/dev/zero", "zero.cve");
    std::filesystem::create_symlink("pipe.cvx", "to-pipe.cvx");
    write_file("plain.cvx", "plain\r\n");
    std::filesystem::create_symlink("plain.cvx", "to-plain.cvx");
    alarm(10);
    for (const char* name : {"pipe.cvx", "zero.cve", "to-pipe.cvx", "/dev/null"}) {
        for (OpenMode mode :
             {OpenMode::read, OpenMode::write, OpenMode::append, OpenMode::replace}) {
            EXPECT_EQ(open_text_file(name, mode), nullptr)
                << name << " in mode " << static_cast<int>(mode);
        }
        EXPECT_EQ(text_file_kind(name), EntryKind::other) << name;
    }
    alarm(0);
    TextFile* file = open_text_file("to-plain.cvx", OpenMode::read);
    ASSERT_NE(file, nullptr) << "a link to a regular file is that file";
    EXPECT_EQ(read_all(file), "plain\n");
    close_text_file(file);
    EXPECT_EQ(text_file_kind("to-plain.cvx"), EntryKind::regular_file);
    EXPECT_EQ(text_file_kind("absent.cvx"), EntryKind::absent);
}

// The old file stays as it was until the new one is closed complete; the new one is
// written beside it meanwhile, with the old one's permissions.
TEST_F(TextFileTest, ReplacingKeepsTheOldFileUntilTheNewOneIsComplete) {
    write_file("Keep.CVE", "old\r\n");
    chmod("Keep.CVE", 0640);
    TextFile* file = open_text_file("Keep.CVE", OpenMode::replace);
    ASSERT_NE(file, nullptr);
    for (char c : std::string("new\n"))
        write_char(file, static_cast<uint8_t>(c));
    write_out_text_files_now();  // what a crash would leave behind
    EXPECT_EQ(read_file("Keep.CVE"), "old\r\n");
    EXPECT_EQ(read_file("Keep.CVE.part"), "new\r\n");
    std::string kept = "not emptied";
    EXPECT_EQ(close_text_file(file, &kept), 0);
    EXPECT_EQ(kept, "");
    EXPECT_EQ(read_file("Keep.CVE"), "new\r\n");
    EXPECT_FALSE(testing::file_exists("Keep.CVE.part"));
    struct stat status;
    ASSERT_EQ(stat("Keep.CVE", &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
}

// After a failure the old file stays and the new one is kept beside it under the next free
// name; one that holds nothing is not kept. Through a link, the new file is made beside the
// file the link points to (a rename never crosses file systems) and named by its full path;
// the link keeps pointing where it did.
TEST_F(TextFileTest, AnUnfinishedReplacementStaysBesideTheOldFile) {
    struct Case {
        std::string written;
        bool unfinished;
        std::string kept_as, kept_holds;
        int status;
    };
    testing::make_directory("real");
    const std::string part2 = (std::filesystem::canonical("real") / "OLD.CVE.part2").string();
    const std::vector<Case> cases = {
        {"part\n", true, part2, "part\r\n", 0},
        {"", true, "", "", 0},
        {"done\n", false, "", "", 0},
    };
    for (const Case& c : cases) {
        write_file("real/OLD.CVE", "old");
        write_file("real/OLD.CVE.part", "someone else's");
        std::filesystem::remove("link.cve");
        std::filesystem::create_symlink("real/OLD.CVE", "link.cve");
        write_file("link.cve.part", "taken");
        TextFile* file = open_text_file("link.cve", OpenMode::replace);
        ASSERT_NE(file, nullptr);
        for (char ch : c.written)
            write_char(file, static_cast<uint8_t>(ch));
        std::string kept;
        int status =
            c.unfinished ? close_unfinished_text_file(file, &kept) : close_text_file(file, &kept);
        EXPECT_EQ(status, c.status) << c.written;
        EXPECT_EQ(kept, c.kept_as) << c.written;
        EXPECT_EQ(read_file("real/OLD.CVE"), c.unfinished ? "old" : "done\r\n");
        EXPECT_TRUE(std::filesystem::is_symlink("link.cve"));
        EXPECT_EQ(testing::file_exists("real/OLD.CVE.part2"), !c.kept_as.empty());
        if (!c.kept_as.empty()) {
            EXPECT_EQ(read_file(c.kept_as), c.kept_holds);
        }
        EXPECT_FALSE(testing::file_exists("link.cve.part2"));
        EXPECT_EQ(read_file("link.cve.part"), "taken");
        EXPECT_EQ(read_file("real/OLD.CVE.part"), "someone else's");
        std::filesystem::remove("real/OLD.CVE.part2");
    }
}

// A part is made beside the file it is to become, also where a link points at nothing yet,
// and it takes that place without replacing a file that appeared there meanwhile, unless
// told to.
TEST_F(TextFileTest, APartTakesItsPlaceOnlyAsTold) {
    testing::make_directory("real");
    std::filesystem::create_symlink("real/NEW.CVE", "link.cve");
    PartFile part;
    PartRefusal refusal;
    TextFile* file = open_part_file("link.cve", part, refusal);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(refusal, PartRefusal::none);
    EXPECT_EQ(part.path, "real/NEW.CVE.part");
    EXPECT_EQ(part.destination, "real/NEW.CVE");
    EXPECT_EQ(write_char(file, 'x'), 0);
    EXPECT_EQ(close_text_file(file), 0);
    EXPECT_FALSE(part_file_empty(part));

    write_file("real/NEW.CVE", "someone else's");
    EXPECT_EQ(place_part_file(part, false), PartPlacing::destination_taken);
    EXPECT_EQ(read_file("link.cve"), "someone else's");
    EXPECT_EQ(read_file("real/NEW.CVE.part"), "x");
    EXPECT_EQ(place_part_file(part, true), PartPlacing::placed);
    EXPECT_EQ(read_file("link.cve"), "x");
    EXPECT_TRUE(std::filesystem::is_symlink("link.cve"));
    EXPECT_FALSE(testing::file_exists("real/NEW.CVE.part"));

    std::filesystem::remove("real/NEW.CVE");
    file = open_part_file("link.cve", part, refusal);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(close_text_file(file), 0);
    EXPECT_TRUE(part_file_empty(part));
    EXPECT_EQ(place_part_file(part, false), PartPlacing::placed);
    EXPECT_EQ(read_file("link.cve"), "");
}

// Whether a file may be replaced is asked of the file a link points to.
TEST_F(TextFileTest, WritableThroughLinksMeansTheFileLinkedTo) {
    testing::make_directory("real");
    write_file("real/OLD.CVE", "old");
    std::filesystem::create_symlink("real/OLD.CVE", "link.cve");
    EXPECT_TRUE(file_writable("link.cve"));
    EXPECT_FALSE(file_writable("NEW.CVE"));
    if (geteuid() == 0) return;  // root writes every file and folder
    chmod("real/OLD.CVE", 0444);
    EXPECT_FALSE(file_writable("link.cve"));
}

// A write that fails leaves the old file as it was and names the part that was kept, even
// at a normal close; a name that does not exist yet is simply created.
TEST_F(TextFileTest, AReplacementThatCouldNotBeWrittenReplacesNothing) {
    write_file("OLD.CVE", "old");
    {
        testing::FileSizeLimit limit(2);
        TextFile* file = open_text_file("OLD.CVE", OpenMode::replace);
        ASSERT_NE(file, nullptr);
        for (char c : std::string("longer than the limit"))
            write_char(file, static_cast<uint8_t>(c));
        std::string kept;
        EXPECT_NE(close_text_file(file, &kept), 0);
        EXPECT_EQ(kept, "OLD.CVE.part");
    }
    EXPECT_EQ(read_file("OLD.CVE"), "old");
    EXPECT_EQ(read_file("OLD.CVE.part"), "lo");
    EXPECT_EQ(write_all("NEW.CVE", OpenMode::replace, "new\n"), "new\r\n");
    EXPECT_FALSE(testing::file_exists("NEW.CVE.part"));
}

// An orderly end on a signal finishes nothing: the old file stays and what came is kept.
TEST_F(TextFileTest, ClosingAllOnASignalReplacesNothing) {
    write_file("OLD.CVC", "old");
    TextFile* file = open_text_file("OLD.CVC", OpenMode::replace);
    ASSERT_NE(file, nullptr);
    write_char(file, 'x');
    close_all_text_files();
    EXPECT_EQ(read_file("OLD.CVC"), "old");
    EXPECT_EQ(read_file("OLD.CVC.part"), "x");
}

TEST_F(TextFileTest, ReplacingAFileOneMayNotWriteIsRefused) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes every file";
    write_file("LOCKED.CVE", "old");
    chmod("LOCKED.CVE", 0444);
    EXPECT_EQ(open_text_file("LOCKED.CVE", OpenMode::replace), nullptr);
    EXPECT_EQ(read_file("LOCKED.CVE"), "old");
    EXPECT_FALSE(testing::file_exists("LOCKED.CVE.part"));
}

TEST_F(TextFileTest, NamesResolveExactlyFirstThenByAUniqueCaseInsensitiveMatch) {
    write_file("Data.CVX", "");
    write_file("a.txt", "");
    write_file("A.TXT", "");
    testing::make_directory("sub");
    write_file("sub/Notes.txt", "");
    testing::make_directory("Logs");
    write_file("caf\xC3\xA9.cvx", "");  // café in UTF-8, as Linux names are
    struct Case {
        std::string typed;
        NameKind kind;
        std::string resolved;
    };
    const std::vector<Case> cases = {
        {"Data.CVX", NameKind::file, "Data.CVX"},
        {"DATA.CVX", NameKind::file, "Data.CVX"},
        {"data.cvx", NameKind::file, "Data.CVX"},
        {"a.txt", NameKind::file, "a.txt"},
        {"A.Txt", NameKind::file, "A.Txt"},  // two candidates: none chosen
        {"sub/NOTES.TXT", NameKind::file, "sub/Notes.txt"},
        {"SUB/Notes.txt", NameKind::file, "SUB/Notes.txt"},  // only the last part is matched
        {"LOGS", NameKind::file, "LOGS"},
        {"LOGS", NameKind::directory, "Logs"},
        {"DATA.CVX", NameKind::directory, "DATA.CVX"},
        {"new.cvx", NameKind::file, "new.cvx"},
        {"nowhere/X", NameKind::file, "nowhere/X"},
        {"caf\x82.cvx", NameKind::file, "caf\xC3\xA9.cvx"},  // café typed: CP437
        {"CAF\x82.CVX", NameKind::file, "caf\xC3\xA9.cvx"},
        {"caf\xC3\xA9.cvx", NameKind::file, "caf\xC3\xA9.cvx"},
        {"new\x82\xC4.txt", NameKind::file, "new\xC3\xA9\xE2\x94\x80.txt"},  // é─
        {directory.path() + "/DATA.cvx", NameKind::file, directory.path() + "/Data.CVX"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resolve_dos_name(c.typed, c.kind), c.resolved) << c.typed;
    }
}

// A name is a path taken as given: a file of the same name in another case is never opened
// in its place, by any mode (only the prompts resolve names the DOS way).
TEST_F(TextFileTest, EveryOpenModeOpensExactlyTheNameGiven) {
    write_file("Data.CVX", "old\r\n\x1A");
    EXPECT_EQ(open_text_file("DATA.CVX", OpenMode::read), nullptr);
    EXPECT_EQ(text_file_kind("DATA.CVX"), EntryKind::absent);
    EXPECT_EQ(write_all("DATA.CVX", OpenMode::append, "more\n"), "more\r\n");
    EXPECT_EQ(write_all("data.cvx", OpenMode::write, "new\n"), "new\r\n");
    EXPECT_EQ(write_all("dATA.cvx", OpenMode::replace, "other\n"), "other\r\n");
    EXPECT_EQ(read_file("Data.CVX"), "old\r\n\x1A");
    TextFile* file = open_text_file("Data.CVX", OpenMode::read);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(read_all(file), "old\n");
    close_text_file(file);
}

}  // namespace
}  // namespace peltra
