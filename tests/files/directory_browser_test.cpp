/*
 * Runs directory_browser over real files in a temporary directory and reads the result off the
 * fake screen: the file spec in row 5, names from row 7 on, the paging prompt in row 16. Called
 * with true it lists at once; with false it first asks for a directory and then for an extension,
 * each answered by a line ending in Return. Screens that are drawn over later are noted just
 * before a scripted key is delivered, and the final listing is read after the browser returns. The
 * last test goes through a whole download to see how the listing hands over to the file prompt.
 */
#include "files/directory_browser.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frame/program_state.h"
#include "platform/keys/keyboard.h"
#include "platform/screen/console.h"
#include "platform/screen/screen.h"
#include "platform/screen/windows.h"
#include "support/download_scenario.h"
#include "support/fake_host.h"
#include "support/screen_snapshot.h"
#include "support/temp_directory.h"
#include "transfer/transfers.h"

namespace peltra {
namespace {

using testing::FakeHost;
using testing::padded_row;
using testing::row_text;
using testing::ScreenNotes;
using testing::TempDirectory;
using testing::text_at;
using testing::trimmed;
using testing::write_file;

// noted is built from host, so it has to stay declared after it. The constructor sets the default
// extension for each test, as the specs and the question about the extension show it.
struct DirectoryBrowserTest : ::testing::Test {
    FakeHost host;
    TempDirectory directory;
    ScreenNotes noted{host};

    DirectoryBrowserTest() { strcpy(program.default_extension, "CVX"); }

    void note_then_press(BiosKey key) { noted.note_then_press(key); }
    // n files NAME001.CVX ... in the working directory.
    static void make_files(int n) {
        for (int i = 1; i <= n; ++i) {
            char name[16];
            snprintf(name, sizeof name, "NAME%03d.CVX", i);
            write_file(name, "");
        }
    }
    // The name shown at window row, column (3, 18, 33, 48 or 63) of the screen as it is.
    static std::string name_at(int window_row, int window_column) {
        // The window's top left cell is row 7, column 1 of the screen: window position (0, 3)
        // reads columns 4 to 18 of row 7. The 15 cells are one whole column of the listing, so a
        // name that ran into its neighbour would show.
        return trimmed(text_at(7 + window_row, 1 + window_column, 15));
    }
};

TEST_F(DirectoryBrowserTest, FortyNamesFillOnePageWithoutThePagingPrompt) {
    make_files(40);
    directory_browser(true);  // would stall at a paging prompt: no key is scripted
    // A page is 8 rows of 5 names, filled across before down: i = 7 is NAME008 at window row 1,
    // column 3 + 15 * 2 = 33.
    for (int i = 0; i < 40; ++i) {
        char name[16];
        snprintf(name, sizeof name, "NAME%03d.CVX", i + 1);
        EXPECT_EQ(name_at(i / 5, 3 + 15 * (i % 5)), name) << i;
    }
    EXPECT_EQ(text_at(5, 0, 30), " Directory File Spec: *.CVX   ");
    EXPECT_EQ(row_text(16), padded_row(""));
    EXPECT_EQ(selected_window(), nullptr) << "the window is gone, its listing stays";
}

TEST_F(DirectoryBrowserTest, TheFortyFirstNameComesAloneOnAClearedPageAfterAKey) {
    make_files(41);
    // The screen is noted before the blank is delivered, so note 0 is the full first page with its
    // prompt.
    note_then_press(ordinary_key(' '));
    directory_browser(true);
    EXPECT_EQ(noted.row(0, 16), std::string(50, ' ') + "Press any Key for More ...");
    // The fortieth name is the last cell of the page, window row 7 and column 63, which is screen
    // row 14, column 64.
    EXPECT_EQ(noted.row(0, 14).substr(64), "NAME040.CVX");
    EXPECT_EQ(name_at(0, 3), "NAME041.CVX");
    // NAME041.CVX takes columns 4 to 14, so the cells on both sides of it and the seven rows below
    // must have been cleared of the first page.
    EXPECT_EQ(text_at(7, 0, 4), "    ");
    EXPECT_EQ(text_at(7, 15, 65), std::string(65, ' '));
    for (int row = 8; row <= 14; ++row)
        EXPECT_EQ(row_text(row), padded_row("")) << row;
    EXPECT_EQ(row_text(16), padded_row(""));
}

// 81 names: two pauses. The key at the first either ends the listing on its first page or
// turns to the second, where "ab", typed ahead, turns to the third with 'a'. Whatever is
// left of the keys typed at the pauses is gone when the browser returns.
TEST_F(DirectoryBrowserTest, F10OrEscAtThePauseEndsTheListingAndNoKeyIsLeft) {
    make_files(81);
    struct Case {
        const char* what;
        BiosKey key;
        const char *first_name, *last_name;  // at window row 0 column 3, row 7 column 63
    };
    // The character 'D' has the same value as F10's scan code, so a browser that compared the
    // number without asking which kind of key it was would end the listing here. The third page
    // holds only the 81st name, hence the empty last_name.
    const Case cases[] = {
        {"F10", extended_key(scan::f10), "NAME001.CVX", "NAME040.CVX"},
        {"Esc", ordinary_key(27), "NAME001.CVX", "NAME040.CVX"},
        {"D, the number of F10", ordinary_key('D'), "NAME081.CVX", ""},
        {"PgDn", extended_key(scan::page_down), "NAME081.CVX", ""},
    };
    for (const Case& c : cases) {
        host.press_when_shown("Press any Key for More", c.key);
        host.type("ab");
        directory_browser(true);
        EXPECT_EQ(name_at(0, 3), c.first_name) << c.what;
        EXPECT_EQ(name_at(7, 63), c.last_name) << c.what;
        EXPECT_EQ(row_text(16), padded_row("")) << c.what;
        EXPECT_EQ(host.keys_left(), 0u) << c.what;
    }
}

TEST_F(DirectoryBrowserTest, KeysTypedAheadOfAListingWithoutPauseAreKept) {
    make_files(40);
    host.type("ab");
    directory_browser(true);
    // Only a listing that paused may throw keys away: here nothing asked for a key, so both belong
    // to whatever reads next.
    EXPECT_EQ(host.keys_left(), 2u) << "a name typed while one page was drawn";
}

TEST_F(DirectoryBrowserTest, OnlyOrdinaryFilesOfTheExtensionAreListed) {
    for (const char* name : {"b.cvx", "A.CVX", ".hidden.cvx", "notes.txt", "README"}) {
        write_file(name, "");
    }
    testing::make_directory("folder.cvx");
    directory_browser(true);
    // The extension matches in either case, and a hidden file and a folder are left out even
    // though their names end in it. The expected text keeps its leading blanks, as only trailing
    // ones are trimmed.
    EXPECT_EQ(trimmed(row_text(7)), "    A.CVX          b.cvx");
    // Return takes the default directory, and "*" as the extension lists every extension, even a
    // name without a dot such as README.
    host.type("\r*\r");
    directory_browser(false);
    // The order ignores case: by byte value README would come before b.cvx and notes.txt.
    EXPECT_EQ(trimmed(row_text(7)), "    A.CVX          b.cvx          notes.txt      README");
    EXPECT_EQ(trimmed(row_text(5)), " Directory File Spec: " + directory.path() + "/*.*");
}

TEST_F(DirectoryBrowserTest, AskedDirectoriesEndInOneSeparator) {
    testing::make_directory("sub");
    write_file("sub/IN.CVX", "");
    struct Case {
        std::string typed, spec;
    };
    // A separator is added only where the typed path lacks one. "SUB" finds the folder "sub", but
    // the spec shows it as it was typed.
    const std::vector<Case> cases = {
        {"sub", "sub/*.CVX"},
        {"sub/", "sub/*.CVX"},
        {"SUB", "SUB/*.CVX"},
        {directory.path() + "/sub", directory.path() + "/sub/*.CVX"},
    };
    for (const Case& c : cases) {
        // The first Return ends the directory, the second accepts the default extension.
        host.type(c.typed + "\r\r");
        directory_browser(false);
        EXPECT_EQ(trimmed(row_text(5)), " Directory File Spec: " + c.spec) << c.typed;
        EXPECT_EQ(name_at(0, 3), "IN.CVX") << c.typed;
    }
}

TEST_F(DirectoryBrowserTest, TheQuestionsAndReturnAtBoth) {
    write_file("HERE.CVX", "");
    // These two rows imitate a file prompt that is already on the screen, which the browser has to
    // blank before it asks.
    write_at(20, 5, "Enter File Name :  ");
    write_at(24, 1, "<F1> - Directory");
    // Two letters and two backspaces leave an empty line, so Return still means the default
    // directory. The notes are 0 before the first backspace, with "ab" still echoed, 1 at the
    // first Return and 2 at the second, when the extension is being asked for.
    host.type("ab");
    note_then_press(ordinary_key('\b'));
    host.press(ordinary_key('\b'));
    note_then_press(ordinary_key('\r'));
    note_then_press(ordinary_key('\r'));
    directory_browser(false);
    std::string dir = directory.path() + "/";
    EXPECT_EQ(noted.row(0, 5), " Directory File Spec: " + dir + "*.CVX");
    EXPECT_EQ(noted.row(0, 8), "     Enter New Directory Path or <Return> to use \"" + dir + "\"");
    EXPECT_EQ(noted.row(0, 9), "       Path : ab");
    EXPECT_EQ(noted.row(0, 20), "") << "the file prompt's name line is blanked";
    EXPECT_EQ(noted.row(0, 24), "");
    EXPECT_EQ(noted.row(2, 8), "     Enter New File Extension or <Enter> to use \".CVX\" : .");
    EXPECT_EQ(noted.row(2, 9), "");
    EXPECT_EQ(trimmed(row_text(5)), " Directory File Spec: " + dir + "*.CVX");
    EXPECT_EQ(trimmed(row_text(7)), "    HERE.CVX");
    EXPECT_EQ(row_text(8), padded_row("")) << "the questions are gone";
    EXPECT_EQ(row_text(9), padded_row(""));
    // What was asked for serves this listing only; the program's default is not changed.
    EXPECT_STREQ(program.default_extension, "CVX");
}

TEST_F(DirectoryBrowserTest, TheExtensionEchoesAfterTheQuestionsDot) {
    write_file("X.CVE", "");
    // The leading Return accepts the default directory, so CVE answers the question about the
    // extension. The note is taken before the last Return, while the question is still on the
    // screen.
    host.type("\rCVE");
    note_then_press(ordinary_key('\r'));
    directory_browser(false);
    EXPECT_EQ(noted.row(0, 8), "     Enter New File Extension or <Enter> to use \".CVX\" : .CVE");
    EXPECT_EQ(name_at(0, 3), "X.CVE");
}

// A folder "dé" (UTF-8 on Linux) and what the user types (CP437 on the screen, \x82 for é).
TEST_F(DirectoryBrowserTest, FoldersAndExtensionsOutsideAsciiShowAndListAsTyped) {
    testing::make_directory("d\xC3\xA9");
    write_file("d\xC3\xA9/x.\xC3\xA9", "");
    write_file("d\xC3\xA9/y.CVX", "");
    struct Case {
        const char* what;
        const char* working;  // the working directory, below the test's
        std::string typed, spec, listed;
    };
    const Case cases[] = {
        {"the default folder, a typed extension", "d\xC3\xA9", "\r\x82\r",
         directory.path() + "/d\x82/*.\x82", "x.\x82"},
        {"a typed folder, the default extension", ".", "d\x82\r\r", "d\x82/*.CVX", "y.CVX"},
        {"both typed", ".", "d\x82\r\x82\r", "d\x82/*.\x82", "x.\x82"},
    };
    for (const Case& c : cases) {
        // The browser's default folder is the working directory, so the first case has to stand
        // inside the folder. The next working entry is relative, so each pass goes back to the
        // test's directory.
        ASSERT_EQ(chdir(c.working), 0);
        host.type(c.typed);
        directory_browser(false);
        ASSERT_EQ(chdir(directory.path().c_str()), 0);
        EXPECT_EQ(trimmed(row_text(5)), " Directory File Spec: " + c.spec) << c.what;
        EXPECT_EQ(name_at(0, 3), c.listed) << c.what;
    }
}

TEST_F(DirectoryBrowserTest, NoFilesFoundForNoMatchAndForAMissingDirectory) {
    // An extension without a match, a missing folder and a path missing below /proc all give the
    // same message, not an error of their own.
    for (const char* typed : {"\rZZZ\r", "nowhere\r\r", "/proc/nowhere/at/all\r\r"}) {
        host.type(typed);
        directory_browser(false);
        EXPECT_EQ(text_at(7, 0, 20), "    No Files Found. ") << typed;
        EXPECT_EQ(row_text(8), padded_row(""));
    }
}

TEST_F(DirectoryBrowserTest, LongAndForeignNamesStayInsideTheirColumns) {
    write_file("a_very_long_file_name_indeed.cvx", "");
    write_file("b_next.cvx", "");
    write_file("caf\xC3\xA9.cvx", "");     // café in UTF-8
    write_file("d\xFF\x1B[2J.cvx", "");    // not UTF-8, and an escape sequence
    write_file("exactly14chars.cvx", "");  // 18 characters
    write_file("f234567890.cvx", "");      // 14 characters: fits as it is
    directory_browser(true);
    // A column is 15 cells and shows at most 14 characters, so a blank always parts two names.
    // Longer ones are cut to 13 and marked with "~": "a_very_long_f~".
    EXPECT_EQ(text_at(7, 4, 15), "a_very_long_f~ ");
    EXPECT_EQ(text_at(7, 19, 15), "b_next.cvx     ");
    EXPECT_EQ(text_at(7, 34, 15), "caf\x82.cvx       ");
    // The byte that is not UTF-8 and the escape character each become "?", so a file name cannot
    // send a control sequence to the screen.
    EXPECT_EQ(text_at(7, 49, 15), "d??[2J.cvx     ");
    EXPECT_EQ(text_at(7, 64, 16), "exactly14char~  ");
    EXPECT_EQ(text_at(8, 4, 15), "f234567890.cvx ");
}

TEST_F(DirectoryBrowserTest, ALongDirectoryIsShortenedAtItsFrontInEveryRow) {
    std::string deep = std::string(40, 'd') + "/" + std::string(40, 'e');
    testing::make_directory(deep);
    write_file(deep + "/DEEP.CVX", "");
    ASSERT_EQ(chdir(deep.c_str()), 0);
    std::string path = directory.path() + "/" + deep + "/";
    note_then_press(ordinary_key('\r'));
    host.type("\r");
    directory_browser(false);
    ASSERT_EQ(chdir(directory.path().c_str()), 0);
    // Both rows are filled from the end of the path. The question takes 53 cells up to its dots,
    // then 26 characters of the path and the closing quote: 53 + 26 + 1 = 80. Row 5 has 25 cells
    // up to its dots, 53 of the spec and 2 blanks.
    std::string question = noted.row(0, 8);
    EXPECT_EQ(question.substr(0, 53), "     Enter New Directory Path or <Return> to use \"...");
    EXPECT_EQ(question.substr(53), path.substr(path.size() - 26) + "\"");
    EXPECT_EQ(row_text(5),
              " Directory File Spec: ..." + (path + "*.CVX").substr(path.size() + 5 - 53) + "  ");
    EXPECT_EQ(row_text(6), padded_row("")) << "nothing ran on into row 6";
    EXPECT_EQ(name_at(0, 3), "DEEP.CVX");
}

// A download from a directory of 5,000 button programs: F10 at the first pause of the
// listing leads to the file prompt, and the keys typed after it are not in the name.
TEST(LongListing, F10AtThePauseLeadsADownloadToItsFilePrompt) {
    testing::DownloadScenario s;
    for (int i = 1; i <= 5000; ++i) {
        char name[16];
        snprintf(name, sizeof name, "F%04d.CVX", i);
        write_file(name, "");
    }
    write_file("PROG.CVX", "BTN 7:\n\n");
    s.host.press_when_shown("Press any Key for More", testing::f10);
    // These keys come after the F10 that ends the listing, and the browser has to drop them before
    // the file prompt starts to read.
    s.host.type("xyz");
    std::string first_row, pause_row;
    // The condition copies the two rows when the file prompt first shows, before any of the name
    // is typed. The key it then releases is the P of PROG.CVX; the rest follows below.
    s.host.press_when(
        [&] {
            if (!testing::screen_shows("Enter File Name :")) return false;
            first_row = trimmed(row_text(7));
            pause_row = row_text(16);
            return true;
        },
        ordinary_key('P'));
    s.type_file_name("ROG.CVX");
    s.press_when_settled(testing::complete, testing::f10);
    download_text_file();
    // F10 left the first page standing, and the file prompt did not draw over it.
    EXPECT_EQ(first_row,
              "    F0001.CVX      F0002.CVX      F0003.CVX      F0004.CVX      F0005.CVX");
    EXPECT_EQ(pause_row, padded_row(""));
    // The literal is split because B and 7 are hexadecimal digits and would otherwise be read as
    // part of the \x1b escape.
    EXPECT_EQ(s.conversation(),
              "\x1b"
              "B7=\r\r");
    EXPECT_EQ(s.host.keys_left(), 0u);
}

}  // namespace
}  // namespace peltra
