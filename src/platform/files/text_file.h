// Data files as MS-DOS text-mode streams.
//
// Reading: a CR LF pair comes back as one LF, a lone CR stays, and a Ctrl-Z (0x1A) ends
// the file. Writing: each LF is stored as CR LF. Opening for appending first removes one
// Ctrl-Z that stands as the very last byte of the file. Positions (tell/seek) are raw byte
// offsets, so a position told before a read can be sought back to.
//
// A name is a path, opened exactly as given (relative to the current directory): never
// another file whose name differs in case. The menu's prompts resolve typed names the DOS
// way first (dos_names.h).
//
// Only regular files are data files (a symbolic link counts as what it points to). A FIFO
// would hold the open until another program came to its other end, and a device such as
// /dev/zero never ends: both are refused, and no open ever waits to find that out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace peltra {

struct TextFile;

// replace: the named file is not touched until the writing is done. The bytes go to a new
// file beside it, named as it is with ".part" added (".part2" to ".part99" when that name is
// taken), which takes its place when closed with every byte written, and which has its
// permissions. A symbolic link is followed: the new file is made beside the file it points
// to, so that taking its place is a rename within one file system, and the link stays a
// link. A file that does not exist is simply created, as with write.
enum class OpenMode { read, write, append, replace };

// Null when the file cannot be opened in that mode, is not a regular file, or eight files
// are open already (more than the program ever holds).
TextFile* open_text_file(const char* name, OpenMode mode);

// A file to write that keeps its bytes in contents rather than in the file system (a
// read-back held in memory). contents must outlive the file; once the file is closed it
// holds everything written, in the form a file on disk would.
TextFile* open_memory_text_file(std::string& contents);

// A command's upload is written to a part of its own beside the file it is to become, and
// moved into place only when whole and good, so that no half file ever stands under the
// final name. The part is made before anything else, so that whatever stops it shows first.
struct PartFile {
    std::string path;         // the part, as the user would type it
    std::string destination;  // the file it is to become, symbolic links followed
};
enum class PartRefusal { none, no_folder, folder_not_writable, every_name_taken, failed };
// Makes the part exclusively, name.part (name.part2 to name.part99 when taken), beside the
// file a symbolic link points to, also one that does not exist yet; it has the permissions
// of the file it is to replace, when there is one. Null, with the refusal, when none could
// be made.
TextFile* open_part_file(const char* name, PartFile& part, PartRefusal& refusal);
enum class PartPlacing { placed, destination_taken, failed };
// Moves a closed part into its destination's place. Without may_replace a file that has
// appeared there meanwhile is never replaced (destination_taken): the part stays.
PartPlacing place_part_file(const PartFile& part, bool may_replace);
// True when a closed part holds nothing.
bool part_file_empty(const PartFile& part);
void remove_part_file(const PartFile& part);

enum class EntryKind { absent, regular_file, other };
// What name names, readable or not: the test that must come before emptying a file the
// user has not agreed to lose.
EntryKind text_file_kind(const char* name);
// True when an existing file of that name may be written, and so replaced.
bool file_writable(const char* name);

// How taking a private copy of a file being read went.
enum class HoldResult { held, too_large, read_failed };
// Reads the whole file, from its start, into a copy of its own, and from then on every read,
// seek and length is of that copy: a file that is checked and then sent is sent as it was
// checked, whatever is written to it meanwhile. A file longer than limit bytes is not copied
// (too_large) and is read from the file system as before. The file stands at its start
// after a copy and after too_large.
HoldResult hold_in_memory(TextFile* file, size_t limit);

// Writes out what is buffered and closes; 0 when every byte reached the file, non-zero
// when a write or the close failed. The file is freed either way. A file opened with
// OpenMode::replace then takes the place of the file it replaces; when it cannot (a write
// failed), it stays beside it, and kept_as (when given) gets its name as the user would type
// it: the name given to open_text_file and the suffix (the path of the file a symbolic
// link points to, and the suffix, when the name is such a link). Otherwise kept_as is
// emptied.
int close_text_file(TextFile* file, std::string* kept_as = nullptr);
// As close_text_file, after a failure that is not the file's: a file opened with
// OpenMode::replace never takes the place of the one it replaces. It stays beside it
// (named in kept_as), unless nothing was written to it: then it is removed.
int close_unfinished_text_file(TextFile* file, std::string* kept_as = nullptr);
// An open file that closes itself when dropped, as close_unfinished_text_file closes it:
// whatever still holds it when it goes never finished with it. What closes it on purpose
// takes it out first (release) to hear how the close went.
struct TextFileCloser {
    void operator()(TextFile* file) const;
};
using OpenTextFile = std::unique_ptr<TextFile, TextFileCloser>;

// Gives the file the caller's buffer for full buffering (the program's one 16384-byte
// buffer); call right after opening.
void set_file_buffer(TextFile* file, char* buffer, size_t size);

// The next character (0..255), or -1 at the end of the file (or at a Ctrl-Z) and when the
// file cannot be read any further (see file_read_failed); -1 again on every read after
// that until a seek.
int read_char(TextFile* file);
// Reads at most size - 1 characters up to and including a LF, terminated; null at the end.
char* read_line(TextFile* file, char* buffer, int size);
// 0 when the byte was taken (a LF becomes CR LF), non-zero on a write error.
int write_char(TextFile* file, uint8_t byte);
// True once a write has failed.
bool file_write_failed(const TextFile* file);
// True once a read has failed: what came before it is all the caller got, and it is not the
// whole file. Seeking back does not clear it.
bool file_read_failed(const TextFile* file);

// Writes out and closes every open file, none of them finished: the program is ending on a
// signal.
void close_all_text_files();
// Hands the kernel what every file being written still buffers, with write(2) alone: safe
// in the handler of a fatal signal, where the program's state is no longer to be trusted.
void write_out_text_files_now();

// Positions in a file being read; tell_file also gives how many bytes a file being written
// holds so far.
long tell_file(TextFile* file);
// The length in bytes of a file being read.
long file_length(TextFile* file);
int seek_file(TextFile* file, long position);
void rewind_file(TextFile* file);

// Hands bytes to the kernel, resuming after partial writes and interruptions; false when a
// write fails.
bool write_all(int fd, const char* bytes, size_t count);

}  // namespace peltra
