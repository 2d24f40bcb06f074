// The reader of EEPROM images: what it finds wrong in a file, at which line and column, and
// the records it gives for sending, in the form the device writes them itself.
#include "transfer/eeprom_image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/hex_records.h"

namespace peltra {
namespace {

using testing::hex_record_line;

// The values run on from `from` and wrap at 256, so counting(3, 254) gives FE FF 00. Since
// neighbouring bytes differ, a byte lost, doubled or moved shows up in a comparison.
std::vector<uint8_t> counting(size_t count, uint8_t from = 0) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < count; ++i)
        bytes.push_back(static_cast<uint8_t>(from + i));
    return bytes;
}

// One data record without its line end, which callers add themselves, so the same record can end
// in LF, CR LF or a lone CR. A record of n bytes is 1 + 2 * (5 + n) characters long: 75 for 32
// bytes, which is why a line end after it stands in column 76.
std::string data(uint16_t address, size_t count, uint8_t from = 0) {
    return hex_record_line(0x00, address, counting(count, from));
}

// Both the end of the input files and the form expected back for an end record, also where the
// input wrote that record with another address field.
const std::string end = ":00000001FF";

// Everything one run of the reader leaves behind, so a test can look at the records, the counts
// and the messages of the same pass.
struct Read {
    FileCheck check;
    std::vector<ImageRecord> records;
    ImageSummary summary;
    std::string diagnostics;  // one line each, as the command tells them
};

// Runs the reader over a text held in memory as a caller would: takes records until there are no
// more, then reads the rest. The reader reports into result.check, so that has to exist before the
// reader does.
Read read(const std::string& text) {
    Read result;
    EepromImageReader reader(TextCharacters(text), result.check);
    ImageRecord record;
    while (reader.next(record))
        result.records.push_back(record);
    // The summary and the messages are taken only after this, so that they cover the whole text,
    // including lines after the end record.
    reader.read_to_end();
    result.summary = reader.summary();
    // The file name is fixed, so expected texts can spell out whole lines from name to message.
    for (const Diagnostic& d : result.check.diagnostics())
        result.diagnostics += format_diagnostic("IMAGE.CVE", d) + "\n";
    return result;
}

// The records as the device gets them, one line each.
std::string sent_lines(const Read& r) {
    // The end record is written out like the others, so a comparison also shows whether it was
    // given, and given last.
    std::string text;
    for (const ImageRecord& record : r.records)
        text += record_text(record) + "\n";
    return text;
}

// Every fault an image can have, each with what the check says at its line and column.
TEST(EepromImageCheck, FaultyImagesGolden) {
    // Three records in address order, at 0x0000, 0x0020 and 0x0040, so that no gap or overlap adds
    // a message of its own.
    const std::string good = data(0x0000, 32), next = data(0x0020, 32);
    std::string spoiled = data(0x0040, 32);
    // Character 20 is the low digit of the sixth data byte: ':' and eight digits come first, then
    // two per byte. That byte goes from 05 to 00, so the sum falls by 5 and the checksum needed
    // rises from B0 to B5.
    spoiled[20] = spoiled[20] == '0' ? '1' : '0';
    // The longest record has 255 data bytes and so 1 + 2 * (5 + 255) = 521 characters. This line
    // has 601, and the fault is placed at column 522, the first one too many.
    const std::string too_long = ":" + std::string(600, '0');
    struct Case {
        const char* what;
        std::string file;
        std::string expected;
    };
    // Columns count from 1: ':' is 1, the length 2 to 3, the address 4 to 7, the type 8 to 9, and
    // data starts at 10. A fault points at the field that is wrong, so data past the EEPROM is
    // reported at column 4. Bases add to the address: segment 07FF gives 0x7FF0, and with offset
    // 0x0010 the data starts at 0x8000, one past the end. Literals are split after \x1b because a
    // hex escape would swallow the hex digits that follow.
    const Case cases[] = {
        {"a damaged record", good + "\n" + next + "\n" + spoiled + "\n" + end + "\n",
         "IMAGE.CVE:3:74: error: bad checksum B0: the record's bytes need B5\n"},
        {"not a hex digit", ":10000000G0\n" + end + "\n",
         "IMAGE.CVE:1:10: error: 'G' is not a hex digit\n"},
        {"a control character",
         ":1000\x1b"
         "000\n" +
             end + "\n",
         "IMAGE.CVE:1:6: error: byte 0x1B is not a hex digit\n"},
        {"no ':'", "10000000\n" + end + "\n", "IMAGE.CVE:1:1: error: a record starts with ':'\n"},
        {"digits not in pairs", ":0000000\n" + end + "\n",
         "IMAGE.CVE:1:8: error: the hex digits do not come in pairs\n"},
        {"too short", ":00000001\n" + end + "\n",
         "IMAGE.CVE:1:10: error: too short for a record: it ends before its checksum\n"},
        {"the length against the line", ":0300000001025A\n" + end + "\n",
         "IMAGE.CVE:1:2: error: the length says 3 data bytes, the line holds 2\n"},
        {"a record type past 05", hex_record_line(0x06, 0, {}) + "\n" + end + "\n",
         "IMAGE.CVE:1:8: error: record type 06 is not Intel HEX (00 to 05)\n"},
        {"an end record with data", hex_record_line(0x01, 0, {0xAA}) + "\n" + end + "\n",
         "IMAGE.CVE:1:2: error: a record of type 01 carries 0 data bytes, not 1\n"},
        {"a line longer than any record", too_long + "\n" + end + "\n",
         "IMAGE.CVE:1:522: error: the line is longer than any record can be\n"},
        {"data past the EEPROM's 32 KiB", data(0x9000, 16) + "\n" + end + "\n",
         "IMAGE.CVE:1:4: error: data past the EEPROM: 16 bytes from address 0x9000; the EEPROM "
         "ends at 0x7FFF\n"},
        {"a record that runs past its last address", data(0x7FF0, 32) + "\n" + end + "\n",
         "IMAGE.CVE:1:4: error: data past the EEPROM: 32 bytes from address 0x7FF0; the EEPROM "
         "ends at 0x7FFF\n"},
        {"data up to the 16-bit address field's end",
         hex_record_line(0x00, 0xFFFF, {1, 2}) + "\n" + end + "\n",
         "IMAGE.CVE:1:4: error: data past the EEPROM: 2 bytes from address 0xFFFF; the EEPROM "
         "ends at 0x7FFF\n"},
        {"a non-zero linear base",
         hex_record_line(0x04, 0, {0x00, 0x01}) + "\n" + data(0, 4) + "\n" + end + "\n",
         "IMAGE.CVE:2:4: error: data past the EEPROM: 4 bytes from address 0x10000 (base "
         "0x10000); the EEPROM ends at 0x7FFF\n"},
        {"a linear base and data that would wrap round 32 bits",
         hex_record_line(0x04, 0, {0xFF, 0xFF}) + "\n" + data(0xFFF0, 16) + "\n" + end + "\n",
         "IMAGE.CVE:2:4: error: data past the EEPROM: 16 bytes from address 0xFFFFFFF0 (base "
         "0xFFFF0000); the EEPROM ends at 0x7FFF\n"},
        {"a segment base that runs past the EEPROM",
         hex_record_line(0x02, 0, {0x07, 0xFF}) + "\n" + data(0x0010, 4) + "\n" + end + "\n",
         "IMAGE.CVE:2:4: error: data past the EEPROM: 4 bytes from address 0x8000 (base "
         "0x7FF0); the EEPROM ends at 0x7FFF\n"},
        {"no end record", good + "\n" + good.substr(0, 9),
         "IMAGE.CVE:2:1: error: no end record (:00000001FF): the device would wait for more\n"
         "IMAGE.CVE:2:10: error: too short for a record: it ends before its checksum\n"},
        {"a UTF-8 byte order mark", "\xEF\xBB\xBF" + good + "\n" + end + "\n",
         "IMAGE.CVE:1:1: error: a UTF-8 byte order mark (EF BB BF) before the ':': save the file "
         "without one\n"},
        {"CR alone as the line end", good + "\r" + next + "\r" + end + "\r",
         "IMAGE.CVE:1:1: error: no end record (:00000001FF): the device would wait for more\n"
         "IMAGE.CVE:1:76: error: a lone CR ends a line here: the file's lines end in CR alone, "
         "where records end in LF or CR LF\n"},
        {"CR alone in a file longer than any record",
         [&] {
             // Twenty records of 76 characters with their CR make 1520 characters without one LF.
             // That is past the 521 of the longest record, yet the message has to be the one about
             // lone CRs and not the one about a line too long.
             std::string lines;
             for (int i = 0; i < 20; ++i)
                 lines += good + "\r";
             return lines + end + "\r";
         }(),
         "IMAGE.CVE:1:1: error: no end record (:00000001FF): the device would wait for more\n"
         "IMAGE.CVE:1:76: error: a lone CR ends a line here: the file's lines end in CR alone, "
         "where records end in LF or CR LF\n"},
        {"an empty file", "",
         "IMAGE.CVE:1:1: error: no end record (:00000001FF): the device would wait for more\n"},
        {"records that carry nothing for the device, and empty lines, are nothing wrong",
         hex_record_line(0x04, 0, {0, 0}) + "\n\n" + hex_record_line(0x02, 0, {0, 0}) + "\n" +
             hex_record_line(0x03, 0, {0, 0, 0, 0}) + "\n" +
             hex_record_line(0x05, 0, {0, 0, 0, 0}) + "\n" + hex_record_line(0x00, 0x10, {}) +
             "\n" + hex_record_line(0x02, 0, {0x01, 0x00}) + "\n" + data(0x20, 4) + "\n" + end +
             "\n",
         ""},
        {"overlapping records", data(0x0000, 16) + "\n" + data(0x0008, 4) + "\n" + end + "\n",
         "IMAGE.CVE:2:4: warning: overlaps an earlier record at 0x0008: the bytes of this one "
         "are sent later and stay\n"},
        {"text after the end record",
         end + "\n\x1b"
               "B3=HACKED\n\nmore\n",
         "IMAGE.CVE:2:1: warning: text after the end record is never sent\n"},
        {"empty lines after the end record are nothing", end + "\n\n\n", ""},
    };
    // The whole text is compared, so an extra message, a missing one or another order fails as
    // well. The trace names the row, and the rows after a failed one still run.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Read r = read(c.file);
        EXPECT_EQ(r.diagnostics, c.expected);
    }
}

// Whatever is wrong, nothing of a bad record is given for sending, and every problem of a
// long file is counted, the first ones kept.
TEST(EepromImageCheck, BadRecordsAreNeverGivenAndEveryOneIsCounted) {
    // The 'X' after each checksum is the one thing wrong with these lines: the highest address,
    // 299 * 32 = 9568, is well inside the EEPROM. Each line therefore adds exactly one error.
    std::string file;
    for (int i = 0; i < 300; ++i)
        file += data(static_cast<uint16_t>(i * 32), 32) + "X\n";
    Read r = read(file + end + "\n");
    // The error count goes on after the list of kept messages is full, and left_out makes up the
    // difference between the two.
    EXPECT_EQ(r.check.errors(), 300u);
    EXPECT_EQ(r.check.diagnostics().size(), kept_diagnostics);
    EXPECT_EQ(r.check.left_out(), 300u - kept_diagnostics);
    // The good end record still comes through after 300 bad lines. This has to be an ASSERT, since
    // the next line reads records[0].
    ASSERT_EQ(r.records.size(), 1u);
    EXPECT_TRUE(r.records[0].end);
    // The first error and its line stay as they were set, whatever the later lines add.
    EXPECT_EQ(r.summary.first_error, ImageError::bad_record);
    EXPECT_EQ(r.summary.first_error_line, 1u);
}

// A file in the device's own form goes out exactly as it stands.
TEST(EepromImageRecords, TheDevicesOwnFormIsSentAsItStands) {
    // 1024 records of 32 bytes fill all 32768 bytes. Each starts one value higher than the one
    // before, modulo 256, so neighbouring records differ in data as well as in address.
    std::string file;
    for (int i = 0; i < 1024; ++i)
        file += data(static_cast<uint16_t>(i * 32), 32, static_cast<uint8_t>(i)) + "\r\n";
    // The closing 0x1A is the end-of-file mark of DOS text files. It has to end the text without
    // counting as text after the end record, which would give a warning.
    file += end + "\r\n\x1a";
    Read r = read(file);
    EXPECT_EQ(r.diagnostics, "");
    std::string sent = sent_lines(r);
    // Brings the file to the form sent_lines() writes: the mark goes, and CR LF becomes LF. Each
    // replacement takes away one CR LF, so the loop comes to an end.
    std::string expected = file.substr(0, file.size() - 1);
    for (size_t at; (at = expected.find("\r\n")) != std::string::npos;)
        expected.replace(at, 2, "\n");
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(r.summary.data_bytes, 32768u);
    EXPECT_EQ(r.summary.records, 1024u);
    // Both limits are addresses of bytes that are there, so the highest is 0x7FFF and not the
    // size, 0x8000.
    EXPECT_EQ(r.summary.lowest, 0u);
    EXPECT_EQ(r.summary.highest, 0x7FFFu);
    EXPECT_TRUE(r.summary.end_record);
}

// The cast to unsigned char is needed because std::tolower is undefined for negative values other
// than EOF, and char may be signed.
std::string lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Other tools' images become records of at most 32 bytes within one 32-byte block, in the
// file's order; records that only set a base of 0 or a start address are left out.
TEST(EepromImageRecords, OtherToolsImagesInTheDevicesForm) {
    // data_bytes counts bytes as they are sent, not addresses filled: in the overlapping row 8 and
    // 2 bytes make 10, though only 8 addresses are touched.
    struct Case {
        const char* what;
        std::string file;
        std::string sent;
        uint64_t data_bytes;
    };
    // Cutting and joining work together in the boundary row: 32 bytes from 0x0010 give 16 up to
    // 0x001F, and the other 16, from 0x0020, join the 8 at 0x0030 into one record of 24. Records
    // join only where one goes on exactly at the address the last one ended, so a gap or an
    // overlap starts a new one.
    const Case cases[] = {
        {"16-byte records join into 32",
         data(0x0000, 16) + "\n" + data(0x0010, 16, 16) + "\n" + data(0x0020, 16, 32) + "\n" + end +
             "\n",
         data(0x0000, 32) + "\n" + data(0x0020, 16, 32) + "\n" + end + "\n", 48},
        {"a base of 0 and a start address are not sent",
         hex_record_line(0x04, 0, {0, 0}) + "\n" + data(0x0000, 32) + "\n" +
             hex_record_line(0x05, 0, {0, 0, 0, 0}) + "\n" + end + "\n",
         data(0x0000, 32) + "\n" + end + "\n", 32},
        {"small letters and LF line ends", lower(data(0x0040, 32)) + "\n" + end + "\n",
         data(0x0040, 32) + "\n" + end + "\n", 32},
        {"a record across a 32-byte boundary is cut there",
         data(0x0010, 32) + "\n" + data(0x0030, 8, 32) + "\n" + end + "\n",
         data(0x0010, 16) + "\n" + data(0x0020, 24, 16) + "\n" + end + "\n", 40},
        {"a record of 255 bytes", data(0x0100, 255) + "\n" + end + "\n",
         [] {
             // 255 bytes from 0x0100 fill seven blocks of 32, which is 224 bytes, and leave 31 for
             // a last record at 0x0100 + 224 = 0x01E0.
             std::string lines;
             for (int i = 0; i < 7; ++i)
                 lines += data(static_cast<uint16_t>(0x0100 + 32 * i), 32,
                               static_cast<uint8_t>(32 * i)) +
                          "\n";
             return lines + data(0x01E0, 31, 224) + "\n" + end + "\n";
         }(),
         255},
        {"a gap ends a record", data(0x0000, 4) + "\n" + data(0x0008, 4, 4) + "\n" + end + "\n",
         data(0x0000, 4) + "\n" + data(0x0008, 4, 4) + "\n" + end + "\n", 8},
        {"overlapping records go in the file's order",
         data(0x0000, 8) + "\n" + data(0x0004, 2, 0xA0) + "\n" + end + "\n",
         data(0x0000, 8) + "\n" + data(0x0004, 2, 0xA0) + "\n" + end + "\n", 10},
        {"a segment base moves the data",
         hex_record_line(0x02, 0, {0x01, 0x00}) + "\n" + data(0x0020, 4) + "\n" + end + "\n",
         data(0x1020, 4) + "\n" + end + "\n", 4},
        {"a record up to the last address", data(0x7FE0, 32) + "\n" + end + "\n",
         data(0x7FE0, 32) + "\n" + end + "\n", 32},
        {"the end record as the device writes it", data(0, 2) + "\n:00123401B9\n",
         data(0, 2) + "\n" + end + "\n", 2},
        {"nothing after the end record",
         end +
             "\n\x1b"
             "B3=HACKED\n" +
             data(0, 4) + "\n",
         end + "\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Read r = read(c.file);
        // Only errors are ruled out here: the overlapping row and the one with text after the end
        // record give warnings and are still sent.
        EXPECT_EQ(r.check.errors(), 0u) << r.diagnostics;
        EXPECT_EQ(sent_lines(r), c.sent);
        EXPECT_EQ(r.summary.data_bytes, c.data_bytes);
        for (const ImageRecord& record : r.records) {
            // The end record is left out because the block check below needs a last data byte.
            if (record.end) continue;
            EXPECT_LE(record.data.size(), device_record_bytes);
            // First and last byte must lie in the same 32-byte block: 24 bytes from 0x0020 end at
            // 0x0037, and both addresses divided by 32 give 1.
            EXPECT_EQ(record.address / 32, (record.address + record.data.size() - 1) / 32);
        }
    }
}

// The line each record comes from, as a refusal names it.
TEST(EepromImageRecords, EachRecordCarriesItsFileLine) {
    Read r = read(hex_record_line(0x04, 0, {0, 0}) + "\n" + data(0x0000, 16) + "\n\n" +
                  data(0x0010, 16) + "\n" + data(0x0020, 8) + "\n" + end + "\n");
    ASSERT_EQ(r.records.size(), 3u);
    EXPECT_EQ(r.records[0].line, 2u) << "the first byte's line";
    EXPECT_EQ(r.records[1].line, 5u);
    EXPECT_EQ(r.records[2].line, 6u);
    EXPECT_TRUE(r.records[2].end);
}

// CR LF becomes one LF, a CR alone stays, and 0x1A ends the text, so the D is not reached. The
// literal is split before the D, which would otherwise be read as part of the hex escape.
TEST(EepromImageText, TextModeOfAStringSource) {
    TextCharacters text(
        "A\r\nB\rC\x1a"
        "D");
    std::string read;
    // The character is held in an int so that the end, -1, stays apart from the byte values.
    for (int c = text(); c != -1; c = text())
        read += static_cast<char>(c);
    EXPECT_EQ(read, "A\nB\rC");
    // Asking again after the end gives the end again and does not go on to the D.
    EXPECT_EQ(text(), -1);
}

}  // namespace
}  // namespace peltra
