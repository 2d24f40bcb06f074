/*
 * Runs the source and destination file prompts on scripted keys and real files in a temporary
 * directory. A prompt that returns true leaves the open file in program.current_file and its name
 * in program.selected_file_name; the tests then read or write it, release it and close it
 * themselves. A refused name is asked for again, so a test that expects a refusal scripts F10 or
 * an empty line to get out. The screen is noted before chosen keys: defaults in rows 17 and 18,
 * the question in row 20, messages in rows 22 and 23, key hints in row 24.
 */
#include "files/file_prompts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "files/directory_browser.h"
#include "frame/program_state.h"
#include "platform/keys/keyboard.h"
#include "platform/screen/screen.h"
#include "support/fake_host.h"
#include "support/screen_snapshot.h"
#include "support/temp_directory.h"

namespace peltra {
namespace {

using testing::f1;
using testing::f10;
using testing::FakeHost;
using testing::file_exists;
using testing::golden_screen;
using testing::read_file;
using testing::ScreenNotes;
using testing::TempDirectory;
using testing::text_at;
using testing::trimmed_screen;
using testing::write_file;

const BiosKey enter = ordinary_key('\r');

// noted takes host in its initializer and so must follow it. The tests that need another default
// extension overwrite the one set here after the fixture is built.
struct FilePromptTest : ::testing::Test {
    FakeHost host;
    TempDirectory directory;
    ScreenNotes noted{host};

    FilePromptTest() { strcpy(program.default_extension, "CVX"); }

    void note_then_press(BiosKey key) { noted.note_then_press(key); }
    // A row of the last screen noted.
    std::string noted_row(int row) const { return noted.row(noted.size() - 1, row); }
    std::string prompt_row17() const { return " Default Directory: " + directory.path() + "/"; }
};

// Everything the file gives until its end.
std::string contents(TextFile* file) {
    // A negative result is the end of the file. The tests also rely on reading to stop at a 0x1A
    // byte, which never shows up in the returned text.
    std::string text;
    for (int c = read_char(file); c >= 0; c = read_char(file))
        text += static_cast<char>(c);
    return text;
}

// A newline written through write_char is stored as CR LF, so "line\n" is compared with "line\r\n"
// on the disk.
void write_text(TextFile* file, const std::string& text) {
    for (char c : text)
        write_char(file, static_cast<uint8_t>(c));
}

// ---- the source file prompt ----

TEST_F(FilePromptTest, SourceReturnAloneAndF10EndWithNoFile) {
    host.type("\r");
    EXPECT_FALSE(source_file_prompt());
    EXPECT_EQ(program.current_file, nullptr);
    EXPECT_EQ(testing::row_text(24), std::string(80, ' ')) << "the hints went when typing began";
    host.press(f10);
    EXPECT_FALSE(source_file_prompt());
    EXPECT_EQ(program.current_file, nullptr);
    EXPECT_EQ(host.tones.size(), 0u);
}

TEST_F(FilePromptTest, SourceDrawsItsRowsAndEchoesTheNameAfterTheQuestion) {
    host.type("DATA.CVX");
    // Note 0 is taken with the name typed but not yet entered. Note 1, taken before F10, shows the
    // prompt drawn again with the message about the failed name and the hints back in row 24.
    note_then_press(enter);
    note_then_press(f10);
    EXPECT_FALSE(source_file_prompt());
    EXPECT_EQ(noted.row(0, 20), "     Enter File Name :  DATA.CVX");
    EXPECT_EQ(noted.row(0, 24), "");
    EXPECT_EQ(noted.row(1, 17), prompt_row17());
    EXPECT_EQ(noted.row(1, 18), "  Default File Ext: \".CVX\"");
    EXPECT_EQ(noted.row(1, 20), "     Enter File Name :");
    EXPECT_EQ(noted.row(1, 22), "        Can't find  \"DATA.CVX\"  -  Try Again");
    EXPECT_EQ(noted.row(1, 24), " <F1> - Directory" + std::string(48, ' ') + "<F10> to EXIT");
    EXPECT_EQ(text_at(22, 0, 80), std::string(80, ' ')) << "the message goes with the next key";
}

// The name kept for the screen and the messages is the file's as found on the disk.
TEST_F(FilePromptTest, SourceOpensTheNameAsTypedElseWithTheDefaultExtension) {
    struct Case {
        std::vector<std::string> files;
        std::string typed, opened, read;
    };
    // The name as typed is tried first and wins in the first case, although DATA.CVX exists too;
    // only then is the default extension added. Both tries match without regard to case.
    const std::vector<Case> cases = {
        {{"DATA", "DATA.CVX"}, "DATA", "DATA", "from DATA"},
        {{"DATA.CVX"}, "DATA", "DATA.CVX", "from DATA.CVX"},
        {{"data.cvx"}, "DATA", "data.cvx", "from data.cvx"},
        {{"DEMO.CVX"}, "demo", "DEMO.CVX", "from DEMO.CVX"},
        {{"DATA.CVE", "DATA.CVX"}, "DATA.CVE", "DATA.CVE", "from DATA.CVE"},
        // café: typed, é is the CP437 byte 0x82; on the disk the name is UTF-8
        {{"caf\xC3\xA9.cvx"}, "caf\x82", "caf\x82.cvx", "from caf\xC3\xA9.cvx"},
        {{"CAF\xC3\xA9.CVX"}, "caf\x82", "CAF\x82.CVX", "from CAF\xC3\xA9.CVX"},
    };
    for (const Case& c : cases) {
        // Each case gets a directory of its own; otherwise the DATA left by the first would be
        // opened by the second.
        TempDirectory each;
        // The 0x1A is written after the text but missing from what the case expects to read,
        // because reading ends there.
        for (const std::string& name : c.files)
            write_file(name, "from " + name + "\x1A");
        host.type(c.typed + "\r");
        TextFile* file = source_file_prompt() ? program.current_file.get() : nullptr;
        ASSERT_NE(file, nullptr) << c.typed;
        EXPECT_STREQ(program.selected_file_name, c.opened.c_str());
        EXPECT_EQ(contents(file), c.read);
        // release() empties current_file before the close, so the file is closed once only.
        close_text_file(program.current_file.release());
    }
}

TEST_F(FilePromptTest, SourceNamesTheLastNameTriedAndAsksAgain) {
    testing::make_directory("DATA");  // a directory is not a file to read
    struct Case {
        std::string typed, named;
    };
    // The message gives the last name tried: "DATA" is a directory, so DATA.CVX is tried next and
    // named. A dot anywhere in the typed path, even in "../" or a folder's name, keeps the default
    // extension from being added. So DATA.TXT must not open the DATA.TXT.CVX written below.
    const std::vector<Case> cases =
        {
            {"DATA.TXT", "DATA.TXT"},       {"DATA", "DATA.CVX"},
            {"../DATA", "../DATA"},         {"sub.dir/DATA", "sub.dir/DATA"},
            {"nom\x82.TXT", "nom\x82.TXT"},  // shown as typed, é and all
        };
    for (const Case& c : cases) {
        write_file("DATA.TXT.CVX", "never a candidate");
        host.type(c.typed);
        host.press(enter);
        note_then_press(f10);
        EXPECT_FALSE(source_file_prompt());
        EXPECT_EQ(noted_row(22), "        Can't find  \"" + c.named + "\"  -  Try Again");
        EXPECT_STREQ(program.selected_file_name, c.named.c_str());
    }
}

// A file its check refuses is closed, named with the check's words, and another is asked
// for; the check sees the file open as current_file.
TEST_F(FilePromptTest, SourceRefusedByItsCheckIsNamedAndAnotherAskedFor) {
    write_file("BAD.CVX", "bad");
    write_file("GOOD.CVX", "good");
    // The check returns the words for the message, or an empty string to accept the file.
    SourceCheck check = [] {
        return contents(program.current_file.get()) == "bad"
                   ? std::string("Bad Clause in Line 1 of")
                   : std::string();
    };
    host.type("BAD\r");
    // The message stays until the next key, so it is noted just before the first letter of the
    // second name; "OOD" completes it.
    note_then_press(ordinary_key('G'));
    host.type("OOD\r");
    TextFile* file = source_file_prompt(check) ? program.current_file.get() : nullptr;
    EXPECT_EQ(noted_row(22), "        Bad Clause in Line 1 of  \"BAD.CVX\"  -  Try Again");
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(program.selected_file_name, "GOOD.CVX");
    close_text_file(program.current_file.release());
}

// Blanks around a typed name were padding on DOS, never part of the name.
TEST_F(FilePromptTest, BlanksAroundATypedNameAreDropped) {
    write_file("DEMO.CVX", "demo");
    for (const char* typed : {"DEMO ", "  DEMO", " DEMO.CVX  "}) {
        host.type(std::string(typed) + "\r");
        TextFile* file = source_file_prompt() ? program.current_file.get() : nullptr;
        ASSERT_NE(file, nullptr) << typed;
        EXPECT_STREQ(program.selected_file_name, "DEMO.CVX");
        EXPECT_EQ(contents(file), "demo");
        close_text_file(program.current_file.release());
    }
    strcpy(program.default_extension, "CVC");
    write_file("CAP.CVC", "old");
    // If the blank counted, "CAP .CVC" would be a new file and no question would be asked. Instead
    // CAP.CVC is found, r asks for another name, and the line of blanks ends the prompt like
    // Return alone.
    host.type("CAP \r");
    note_then_press(ordinary_key('r'));
    host.type("   \r");  // nothing but blanks: an empty line
    EXPECT_FALSE(destination_file_prompt());
    EXPECT_EQ(noted_row(22), "        \"CAP.CVC\"  Already Exists");
    EXPECT_FALSE(file_exists("CAP .CVC"));
    EXPECT_EQ(host.keys_left(), 0u);
}

// A name with nothing before its extension, and an entry that is not a regular file (a
// FIFO would hold the open for ever, a device never ends), is refused and asked for again.
TEST_F(FilePromptTest, NamesThatCannotBeDataFilesAreRefused) {
    testing::make_directory("sub");
    // The files exist, so the refusal comes from the empty name before the extension and not from
    // a missing file.
    write_file("sub/.CVX", "hidden");
    write_file("sub/.CVC", "hidden");
    ASSERT_EQ(mkfifo("PIPE.CVX", 0600), 0);
    ASSERT_EQ(mkfifo("PIPE.CVC", 0600), 0);
    // The links are there to show that the file behind a link is what counts: both lead to
    // devices, not regular files.
    ASSERT_EQ(symlink("/dev/zero", "ZERO.CVX"), 0);
    ASSERT_EQ(symlink("/dev/null", "NULL.CVC"), 0);
    struct Case {
        std::string typed, named;
    };
    alarm(10);  // ends a test that would wait in an open for ever
    for (const Case& c : std::vector<Case>{{"sub/", "sub/.CVX"},
                                           {"PIPE", "PIPE.CVX"},
                                           {"ZERO.CVX", "ZERO.CVX"},
                                           {".CVX", ".CVX"}}) {
        host.type(c.typed + "\r");
        note_then_press(f10);
        EXPECT_FALSE(source_file_prompt()) << c.typed;
        EXPECT_EQ(noted_row(22), "        Can't find  \"" + c.named + "\"  -  Try Again");
    }
    strcpy(program.default_extension, "CVC");
    for (const Case& c : std::vector<Case>{{"sub/", "sub/.CVC"},
                                           {"PIPE", "PIPE.CVC"},
                                           {"NULL.CVC", "NULL.CVC"},
                                           {"sub", "sub.CVC"}}) {
        // The folder is made only for this case: "sub" becomes sub.CVC, which then is a directory
        // and cannot be written as a file.
        if (c.typed == "sub") testing::make_directory("sub.CVC");
        host.type(c.typed + "\r");
        note_then_press(f10);
        EXPECT_FALSE(destination_file_prompt()) << c.typed;
        EXPECT_EQ(noted_row(22), "        Can't Use  \"" + c.named + "\"  -  Try Again");
        EXPECT_EQ(noted_row(23), "") << "no question";
        EXPECT_EQ(text_at(22, 0, 80), std::string(80, ' ')) << "gone with the next key";
    }
    // A pending alarm would end the whole test program during some later test.
    alarm(0);
    // The refused destination was not emptied by an attempt to open it.
    EXPECT_EQ(read_file("sub/.CVC"), "hidden");
    EXPECT_EQ(host.tones.size(), 0u);
}

TEST_F(FilePromptTest, SourceBeepsAtAKeyThatCannotStartAName) {
    for (uint8_t code : {scan::up, scan::left, scan::home, scan::del, scan::f2, scan::page_up}) {
        // These keys carry no character, so none can begin a name: each gives one tone and the
        // prompt goes on waiting.
        host.press(extended_key(code));
    }
    note_then_press(f10);
    EXPECT_FALSE(source_file_prompt());
    ASSERT_EQ(host.tones.size(), 6u);
    for (const testing::Tone& tone : host.tones) {
        EXPECT_EQ(tone.frequency_hz, 450);
        EXPECT_EQ(tone.ticks, 9);
    }
    EXPECT_EQ(noted.row(0, 24).substr(0, 17), " <F1> - Directory") << "no typing began";
}

TEST_F(FilePromptTest, SourceUnderABrowserListingGoldenScreen) {
    for (const char* name : {"ALPHA.CVX", "BETA.CVX", "GAMMA.CVX", "DELTA.CVX", "EPSILON.CVX",
                             "ZETA.CVX", "ETA.CVX", "notes.txt"}) {
        write_file(name, "");
    }
    // The listing is drawn first, and the prompt must then add its own rows, from 17 down, without
    // disturbing it. notes.txt is missing from the expected screen because its extension differs.
    directory_browser(true);
    note_then_press(f10);
    EXPECT_FALSE(source_file_prompt());
    std::string expected = golden_screen({
        {5, " Directory File Spec: *.CVX"},
        {7, "    ALPHA.CVX      BETA.CVX       DELTA.CVX      EPSILON.CVX    ETA.CVX"},
        {8, "    GAMMA.CVX      ZETA.CVX"},
        {17, prompt_row17()},
        {18, "  Default File Ext: \".CVX\""},
        {20, "     Enter File Name :"},
        {24, " <F1> - Directory                                                <F10> to EXIT"},
    });
    EXPECT_EQ(noted.screen(0), expected);
    EXPECT_FALSE(cursor_hidden());
}

TEST_F(FilePromptTest, SourceF1ListsAnotherDirectoryAndTheDefaultsStay) {
    testing::make_directory("sub");
    write_file("sub/INSIDE.CVE", "");
    write_file("OUTSIDE.CVX", "");
    directory_browser(true);
    host.press(f1);
    // These lines answer the browser that F1 opened, first the directory and then the extension.
    // They change the listing only: afterwards the prompt still shows the old directory and .CVX.
    host.type("sub\rCVE\r");
    note_then_press(f10);
    EXPECT_FALSE(source_file_prompt());
    EXPECT_EQ(noted_row(5), " Directory File Spec: sub/*.CVE");
    EXPECT_EQ(noted_row(7), "    INSIDE.CVE");
    EXPECT_EQ(noted_row(17), prompt_row17());
    EXPECT_EQ(noted_row(18), "  Default File Ext: \".CVX\"");
    EXPECT_EQ(noted_row(20), "     Enter File Name :");
    EXPECT_STREQ(program.default_extension, "CVX");
}

TEST_F(FilePromptTest, ALongWorkingDirectoryIsShortenedAtItsFront) {
    std::string deep = std::string(30, 'a') + "/" + std::string(30, 'b') + "/tail_of_path";
    testing::make_directory(deep);
    ASSERT_EQ(chdir(deep.c_str()), 0);
    std::string path = directory.path() + "/" + deep + "/";
    host.press(f10);
    source_file_prompt();
    std::string row17 = testing::row_text(17);
    // The label and the dots take 23 cells, which leaves 80 - 23 = 57 for the end of the path.
    EXPECT_EQ(row17, " Default Directory: ..." + path.substr(path.size() - 57));
    EXPECT_EQ(text_at(18, 0, 20), "  Default File Ext: ") << "nothing ran on into row 18";
    ASSERT_EQ(chdir(directory.path().c_str()), 0);
}

TEST_F(FilePromptTest, ALongTypedNameLeavesNothingBehindOnTheScreen) {
    // The echo starts at column 24, so 56 of the 79 letters fit in row 20 and 23 run on into row
    // 21, which has to be cleared too.
    std::string name(79, 'n');
    host.type(name + "\r");
    note_then_press(f10);
    EXPECT_FALSE(source_file_prompt());
    EXPECT_EQ(std::string(program.selected_file_name), name + ".CVX");
    EXPECT_EQ(noted_row(20), "     Enter File Name :");
    EXPECT_EQ(noted_row(21), "") << "the echo that ran on into row 21 is gone";
    std::string message = noted_row(22);
    // The message fills its row exactly: 24 cells up to the dots, the last 41 characters of the
    // name, and 15 for the closing quote and the rest.
    EXPECT_EQ(message.size(), 80u);
    EXPECT_EQ(message.substr(0, 24), "        Can't find  \"...");
    EXPECT_EQ(message.substr(80 - 20), "n.CVX\"  -  Try Again");
    EXPECT_EQ(noted_row(23), "");
}

// ---- the destination file prompt ----

TEST_F(FilePromptTest, DestinationReturnAloneAndF10EndWithNoFile) {
    host.type("\r");
    EXPECT_FALSE(destination_file_prompt());
    host.press(f10);
    EXPECT_FALSE(destination_file_prompt());
    EXPECT_EQ(program.current_file, nullptr);
}

TEST_F(FilePromptTest, DestinationCreatesAMissingFileWithTheDefaultExtension) {
    strcpy(program.default_extension, "CVC");
    // A source prompt would open this file as typed. A destination gets the default extension at
    // once, so DATA must stay untouched beside the new DATA.CVC.
    write_file("DATA", "keep me");
    host.type("DATA\r");
    TextFile* file = destination_file_prompt() ? program.current_file.get() : nullptr;
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(program.selected_file_name, "DATA.CVC");
    write_text(file, "line\n");
    EXPECT_EQ(close_text_file(program.current_file.release()), 0);
    EXPECT_EQ(read_file("DATA.CVC"), "line\r\n");
    EXPECT_EQ(read_file("DATA"), "keep me");
    EXPECT_FALSE(testing::screen_shows("Already Exists"));
}

TEST_F(FilePromptTest, DestinationAnswersAppendOverwriteOrReselect) {
    struct Case {
        BiosKey answer;
        std::string stored;  // after "new\n" is written to the file opened, if any
    };
    // The old text ends in 0x1A. Appending has to remove that byte, or the new line would stand
    // behind the mark at which reading stops.
    const std::string old = "old\r\n\x1A";
    // Only the letters A and O, in either case, open the file; every other key listed means
    // reselect. Alt-A comes as an extended key without a character and must not pass for the
    // letter.
    const std::vector<Case> cases = {
        {ordinary_key('A'), "old\r\nnew\r\n"},
        {ordinary_key('a'), "old\r\nnew\r\n"},
        {ordinary_key('O'), "new\r\n"},
        {ordinary_key('o'), "new\r\n"},
        {ordinary_key('R'), old},
        {ordinary_key('r'), old},
        {ordinary_key('\r'), old},
        {ordinary_key(27), old},
        {extended_key(0x1E), old},  // Alt-A
        {f10, old},
    };
    for (const Case& c : cases) {
        write_file("LOG.CVX", old);
        // Clearing makes note 0 the question and note 1 the prompt after it in every pass, not
        // just in the first.
        noted.clear();
        host.type("log");
        host.press(enter);
        note_then_press(c.answer);
        // After a reselect this F10 ends the prompt. After A or O it stays unread, and the second
        // call below takes it so that it does not become the first key of the next pass.
        note_then_press(f10);
        TextFile* file = destination_file_prompt() ? program.current_file.get() : nullptr;
        std::string key = ::testing::PrintToString(c.answer.character) + "/" +
                          ::testing::PrintToString(c.answer.scan_code);
        EXPECT_STREQ(program.selected_file_name, "LOG.CVX") << key;  // as found
        EXPECT_EQ(noted.row(0, 22), "        \"LOG.CVX\"  Already Exists") << key;
        // Unchanged contents mark the cases where no file may be opened; there the question must
        // also have left rows 22 and 23.
        if (c.stored == old) {
            EXPECT_EQ(file, nullptr) << key;
            EXPECT_EQ(noted.row(1, 22), "") << key;
            EXPECT_EQ(noted.row(1, 23), "") << key;
        } else {
            ASSERT_NE(file, nullptr) << key;
            write_text(file, "new\n");
            EXPECT_EQ(close_text_file(program.current_file.release()), 0);
            EXPECT_EQ(host.keys_left(), 1u) << "the prompt ended at the answer";
            EXPECT_FALSE(destination_file_prompt()) << "takes the unused F10";
        }
        EXPECT_EQ(read_file("LOG.CVX"), c.stored) << key;
        EXPECT_TRUE(host.tones.empty()) << "no beep at any answer";
    }
}

TEST_F(FilePromptTest, DestinationExistingFileQuestionGoldenScreen) {
    write_file("OLD.CVX", "");
    host.type("OLD\r");
    // The golden screen is the one noted here, while the question waits for its answer. Row 24 is
    // not in the list, since the hints went when typing began.
    note_then_press(ordinary_key('r'));
    note_then_press(f10);
    EXPECT_FALSE(destination_file_prompt());
    std::string expected = golden_screen({
        {17, prompt_row17()},
        {18, "  Default File Ext: \".CVX\""},
        {20, "     Enter File Name :"},
        {22, "        \"OLD.CVX\"  Already Exists"},
        {23, "          Append, Overwrite, or Reselect (A,O,R) ? :"},
    });
    EXPECT_EQ(noted.screen(0), expected);
}

TEST_F(FilePromptTest, DestinationGivesNoFileWhenTheOpenFails) {
    // The folder does not exist, so the new file cannot be created. The prompt then returns
    // without asking again, which is why no F10 follows, and the name stays in selected_file_name.
    host.type("nowhere/new\r");
    EXPECT_FALSE(destination_file_prompt());
    EXPECT_EQ(program.current_file, nullptr);
    EXPECT_STREQ(program.selected_file_name, "nowhere/new.CVX");
}

TEST_F(FilePromptTest, DestinationBeepsAtAKeyThatCannotStartAName) {
    host.press(extended_key(scan::down));
    host.press(extended_key(scan::page_down));
    host.press(f10);
    EXPECT_FALSE(destination_file_prompt());
    EXPECT_EQ(host.tones.size(), 2u);
}

TEST_F(FilePromptTest, DestinationAsksBeforeTouchingAFileItCannotRead) {
    // Permission bits do not stop root, so the file could be read and the case would not arise.
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    write_file("SECRET.CVX", "precious");
    // With write permission only, a test for existence that opened the file for reading would take
    // it for missing and might overwrite it unasked.
    chmod("SECRET.CVX", 0200);
    // The second r answers the question with reselect, and the F10 then ends the prompt.
    host.type("SECRET\rr");
    host.press(f10);
    EXPECT_FALSE(destination_file_prompt());
    // Read permission has to be back before the test can look at the contents.
    chmod("SECRET.CVX", 0600);
    EXPECT_EQ(read_file("SECRET.CVX"), "precious");
}

}  // namespace
}  // namespace peltra
