// The directory search of DOS (find first, find next) on a Linux directory.
//
// A file spec is a directory part (empty for the current directory, else ending in
// '/') followed by "*." and an extension: "*.CVX", "work/*.cve", "/home/ann/*.*". The
// extension is matched case-insensitively against the text after a name's last dot (empty
// when the name has none) and may hold the wildcards '*' and '?'; "*" matches every name.
// The directory part is resolved like a typed name (see dos_names.h).
//
// Only ordinary files are listed: regular files (or links to them), never directories, and
// never dot files, which are Linux's hidden files. An attribute mask with the hidden bit
// (0x02) adds dot files, one with the directory bit (0x10) adds directories, as on DOS.
// Entries come sorted by name (ignoring case), so a listing is the same on every run.
#pragma once

#include <cstdint>
#include <string>

namespace peltra {

constexpr int search_found = 0;
constexpr int search_no_file = 2;   // nothing matches
constexpr int search_no_path = 3;   // the directory does not exist or cannot be read
constexpr int search_no_more = 18;  // find_next_file after the last entry
constexpr uint16_t attribute_read_only = 0x01;
constexpr uint16_t attribute_hidden = 0x02;
constexpr uint16_t attribute_directory = 0x10;
constexpr uint16_t attribute_archive = 0x20;

// What the search reports of one entry. The name is the whole Linux name, which may be
// longer than the 8.3 names of DOS; showing it in a fixed column is the caller's business.
struct FileEntry {
    uint16_t attribute = 0;
    uint16_t time = 0;  // DOS packed time of last write: hours << 11 | minutes << 5 | sec / 2
    uint16_t date = 0;  // DOS packed date: (year - 1980) << 9 | month << 5 | day
    uint32_t size = 0;  // bytes, saturated at 0xFFFFFFFF
    std::string name;
};

// Starts a search and fills entry with the first match; 0, or 2 or 3 (entry untouched).
int find_first_file(const char* spec, uint16_t attributes, FileEntry& entry);
// The next match of the last find_first_file; 0, or 18 when none is left.
int find_next_file(FileEntry& entry);
// Forgets the search under way, as at program start: find_next_file finds nothing more.
void end_file_search();

}  // namespace peltra
