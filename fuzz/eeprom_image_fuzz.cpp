// Random EEPROM image files through the one reader every download, check, dry run and
// verify uses. Whatever the file holds, the records given for sending must be what the
// device writes itself (good records, capitals, at most 32 bytes within one 32-byte block,
// inside the EEPROM, the end record last), the summary must count them, a file without errors
// must end in its end record, and the characters sent from the image held for sending must
// leave every address as those records leave it, each address sent once.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "transfer/eeprom_image.h"
#include "transfer/held_image.h"

namespace {

using peltra::ImageRecord;

void fail(const char* what) {
    std::fprintf(stderr, "eeprom image fuzz: %s\n", what);
    std::abort();
}

void check_record(const ImageRecord& record, unsigned& last_line) {
    if (record.line < last_line) fail("a record from an earlier line after a later one");
    last_line = record.line;
    peltra::HexRecord again = peltra::read_hex_record(peltra::record_text(record));
    if (record.end) {
        if (again.type != peltra::HexRecordType::end || !record.data.empty())
            fail("a bad end record");
        return;
    }
    if (record.data.empty() || record.data.size() > peltra::device_record_bytes)
        fail("a data record of the wrong size");
    if (record.address / 32 != (record.address + record.data.size() - 1) / 32)
        fail("a record across a 32-byte boundary");
    if (again.type != peltra::HexRecordType::data || again.address != record.address ||
        again.data != record.data)
        fail("a record text that does not read back as the record");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view file(reinterpret_cast<const char*>(data), size);
    peltra::FileCheck check;
    peltra::EepromImageReader reader(peltra::TextCharacters(file), check);
    std::vector<ImageRecord> records;
    ImageRecord record;
    unsigned last_line = 0;
    uint64_t data_bytes = 0;
    peltra::HeldImage held;
    std::vector<int> expected(peltra::eeprom_size, -1);
    while (reader.next(record)) {
        if (!records.empty() && records.back().end) fail("a record after the end record");
        check_record(record, last_line);
        data_bytes += record.data.size();
        held.take(record);
        for (size_t i = 0; i < record.data.size(); ++i)
            expected[record.address + i] = record.data[i];
        records.push_back(record);
    }
    reader.read_to_end();
    const peltra::ImageSummary& summary = reader.summary();
    size_t data_records = records.size() - (!records.empty() && records.back().end ? 1 : 0);
    if (summary.data_bytes != data_bytes || summary.records != data_records)
        fail("the summary does not count the records given");
    if (check.diagnostics().size() > peltra::kept_diagnostics) fail("diagnostics without bound");
    if (check.errors() > 0) return 0;
    if (records.empty() || !records.back().end || !summary.end_record)
        fail("a file without errors and without its end record");

    peltra::ImageText text(held);
    std::string sent;
    for (int c = text.next(); c != -1; c = text.next())
        sent += static_cast<char>(c);
    std::vector<int> loaded(peltra::eeprom_size, -1);
    peltra::FileCheck sent_check;
    peltra::EepromImageReader sent_reader(peltra::TextCharacters(sent), sent_check);
    unsigned sent_line = 0;
    while (sent_reader.next(record)) {
        check_record(record, sent_line);
        for (size_t i = 0; i < record.data.size(); ++i) {
            if (loaded[record.address + i] != -1) fail("an address sent twice");
            loaded[record.address + i] = record.data[i];
        }
    }
    if (sent_check.errors() > 0 || loaded != expected) fail("what is sent is not the image");
    return 0;
}
