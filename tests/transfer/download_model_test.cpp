// Downloads into the device model: afterwards the model must hold exactly what the file
// describes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/keys/keyboard.h"
#include "support/device_far_end.h"
#include "support/download_scenario.h"
#include "transfer/transfers.h"

namespace peltra {
namespace {

using testing::DeviceFarEnd;
using testing::DownloadScenario;
using testing::row_text;
using testing::screen_shows;

struct ModelDownload {
    DownloadScenario s;
    // The model answers at the line's own speed, as the device does at 4800 baud.
    DeviceFarEnd model{corvane::DeviceOptions{.line_baud = 4800}};

    ModelDownload() { s.host.port(1).far_end = &model; }

    // Downloads the file with the given transfer, to its closing message.
    void run(const std::string& name, void (*transfer)(),
             const std::string& closing = testing::complete) {
        s.type_file_name(name);
        s.press_when_settled(closing, extended_key(scan::f10));
        transfer();
        EXPECT_EQ(s.host.keys_left(), 0u);
    }
};

std::string with_crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

TEST(DownloadIntoTheModel, ButtonProgramLeavesExactlyItsButtonsMasksAndSectors) {
    const std::string sixty = "SHOW ABCDEFGHIJKLMNOPQRSTUVWXYZ ABCDEFGHIJKLMNOPQRSTUVWXYZ 1";
    ASSERT_EQ(sixty.size(), 60u);
    const std::string program =
        "BTN 0:PLAY 1200-1500\n"
        "SHOW WELCOME TO THE CORVANE DEMONSTRATION ROOM\n" +
        sixty +
        "\n"
        "WAIT 3\n"
        "\n"
        "BTN 2:\n"
        "FRAME 12000\n"
        "STILL\n"
        "\n"
        "BTN 11:SAY GOODBYE\n"
        "STOP\n"
        "\n"
        "SECTOR 9 (1) (2) = NO MASK\n"
        "MASK 12345:\n"
        "SECTOR 1 (100) (200) = ENTRANCE HALL\n"
        "SECTOR 2 (300) (450) = GALLERY\n"
        "MASK 678:\n"
        "SECTOR 3 (500) (650) = GARDEN VIEW\n";
    ModelDownload d;
    testing::write_file("DEMO.CVX", program);
    d.run("DEMO.CVX", download_text_file);

    const corvane::Contents& held = d.model.device.contents();
    EXPECT_EQ(
        held.buttons(),
        (std::map<int, corvane::ButtonLines>{
            {0,
             {"PLAY 1200-1500", "SHOW WELCOME TO THE CORVANE DEMONSTRATION ROOM", sixty, "WAIT 3"}},
            {2, {"", "FRAME 12000", "STILL"}},
            {11, {"SAY GOODBYE", "STOP"}},
        }));
    EXPECT_EQ(held.sectors(), (std::vector<corvane::Sector>{
                                  {"", 9, "1", "2", "NO MASK"},
                                  {"12345", 1, "100", "200", "ENTRANCE HALL"},
                                  {"12345", 2, "300", "450", "GALLERY"},
                                  {"678", 3, "500", "650", "GARDEN VIEW"},
                              }));
    // The file was written as the device lists its memory, so the listing gives it back.
    EXPECT_EQ(d.model.device.listing(), with_crlf(program) + "Ok\r\n");
    EXPECT_FALSE(screen_shows("ERROR"));
}

TEST(DownloadIntoTheModel, SmallLettersAndTextBetweenTheClauses) {
    ModelDownload d;
    testing::write_file("SMALL.CVX",
                        // Text outside the clauses, free of B, M and S, is skipped.
                        "One key, then a zone\n"
                        "btn 5:play 1\n"
                        "\n"
                        "Far end of the hall:\n"
                        "Mask 42:\n"
                        "sector 7 from (10) to (20) name= the text\n");
    d.run("SMALL.CVX", download_text_file);
    const corvane::Contents& held = d.model.device.contents();
    EXPECT_EQ(held.buttons(), (std::map<int, corvane::ButtonLines>{{5, {"PLAY 1"}}}));
    EXPECT_EQ(held.sectors(), (std::vector<corvane::Sector>{{"42", 7, "10", "20", "THE TEXT"}}));
}

// A MASK clause that cannot be read (a letter first, longer than the device takes) is an
// error of the file: nothing of it is sent, so no SECTOR is filed under the mask before it.
TEST(DownloadIntoTheModel, MasksThatCannotBeReadStopTheFileBeforeItsFirstByte) {
    for (const char* mask : {"MASK X9:\n", "MASK 1234567:\n"}) {
        SCOPED_TRACE(mask);
        ModelDownload d;
        testing::write_file("MASKS.CVX", "MASK 12345:\nSECTOR 1 (100) (200) = HALL\n" +
                                             std::string(mask) + "SECTOR 2 (7) (8) = HELD BACK\n");
        d.s.type_file_name("MASKS.CVX");
        std::string row;
        d.s.host.press_when(
            [&row] {
                row = row_text(22);
                return row.find("Try Again") != std::string::npos;
            },
            ordinary_key('\r'));
        download_text_file();
        EXPECT_NE(row.find("Error in Line 3 of  \"MASKS.CVX\""), std::string::npos) << row;
        EXPECT_TRUE(d.model.device.contents().sectors().empty());
        EXPECT_EQ(d.s.conversation(), "");
    }
}

// A sector the device refuses ends the download there: the clauses after it are not sent.
TEST(DownloadIntoTheModel, RefusedSectorEndsTheDownload) {
    ModelDownload d;
    testing::write_file("SECTORS.CVX",
                        "SECTOR 1 (1) (2) = A\nSECTOR 99999 (1) (2) = B\nSECTOR 3 (1) (2) = C\n");
    d.run("SECTORS.CVX", download_text_file, "Corvane Refused Line 2 of \"SECTORS.CVX\"");
    EXPECT_EQ(d.model.device.contents().sectors(),
              (std::vector<corvane::Sector>{{"", 1, "1", "2", "A"}}));
    EXPECT_EQ(d.s.conversation().find("C"), std::string::npos);
}

// F10 during a program of 39 SECTOR clauses at 4800 baud: the clause being sent is
// finished, then the download ends; the device holds a prefix of the file's sectors.
TEST(DownloadIntoTheModel, AbortDuringManySectorsLeavesAPrefix) {
    std::string program = "MASK 12:\n";
    for (int n = 1; n <= 39; ++n) {
        program += "SECTOR " + std::to_string(n) + " (" + std::to_string(n) + ") (9) = ROOM\n";
    }
    ModelDownload d;
    testing::write_file("MANY.CVX", program);
    d.s.type_file_name("MANY.CVX");
    d.s.press_after_sent(testing::greeting.size() + 200, extended_key(scan::f10));
    d.s.press_when_settled("Text Download Aborted by User", extended_key(scan::f10));
    download_text_file();
    const std::vector<corvane::Sector>& held = d.model.device.contents().sectors();
    ASSERT_GT(held.size(), 1u);
    ASSERT_LT(held.size(), 39u);
    for (size_t i = 0; i < held.size(); ++i)
        EXPECT_EQ(held[i].number, i + 1);
    // Nothing was sent after the CR that stored the last of them.
    EXPECT_EQ(d.s.conversation().back(), '\r');
}

TEST(DownloadIntoTheModel, EepromImageMadeBySrecCat) {
    std::vector<uint8_t> image(32768);
    std::mt19937 random(20260101);
    for (uint8_t& byte : image)
        byte = static_cast<uint8_t>(random());
    ModelDownload d;
    testing::write_file("IMAGE.BIN", std::string(image.begin(), image.end()));
    ASSERT_EQ(std::system("srec_cat IMAGE.BIN -binary -o IMAGE.CVE -intel -Output_Block_Size=32 "
                          "-Output_Block_Alignment -Address_Length=2"),
              0)
        << "srec_cat (Debian package srecord) makes the Intel HEX file";
    ASSERT_NE(d.model.device.eeprom(), image);
    d.run("IMAGE.CVE", download_eeprom_file);
    EXPECT_EQ(d.model.device.eeprom(), image);
    EXPECT_EQ(d.s.screen_when_settled("DownLoad Complete").substr(23 * 81 + 20, 22),
              "-  32768  Bytes Loaded");
}

}  // namespace
}  // namespace peltra
