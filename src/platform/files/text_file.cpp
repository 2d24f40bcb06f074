#include "platform/files/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "platform/base/regular_file.h"

namespace peltra {

namespace {

constexpr int ctrl_z = 0x1A;

// A Ctrl-Z stored by an editor or by an earlier DOS program as the last byte would
// otherwise end the file in front of everything appended after it.
void remove_trailing_ctrl_z(const char* path) {
    int fd = open(path, O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat status;
    unsigned char last = 0;
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0 &&
        pread(fd, &last, 1, status.st_size - 1) == 1 && last == ctrl_z) {
        if (ftruncate(fd, status.st_size - 1) != 0) last = 0;
    }
    close(fd);
}

EntryKind kind_of(const std::string& path) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0) return EntryKind::absent;
    return S_ISREG(status.st_mode) ? EntryKind::regular_file : EntryKind::other;
}

}  // namespace

bool write_all(int fd, const char* bytes, size_t count) {
    while (count > 0) {
        ssize_t written = write(fd, bytes, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

// A file read goes through stdio. A file written keeps its bytes in a buffer of its own,
// handed to the kernel with write(2) alone, so that the handler of a fatal signal can still
// write out what a file holds (see write_out_text_files_now).
struct TextFile {
    FILE* stream = nullptr;         // reading
    int fd = -1;                    // writing
    std::string* memory = nullptr;  // writing into memory in place of fd
    std::string held;               // reading: the copy stream reads (hold_in_memory)
    bool is_held = false;
    // OpenMode::replace: the file this one takes the place of (symbolic links followed),
    // and where the bytes go until then.
    std::string replaces;
    std::string written_path;
    char* pending = own_buffer;
    size_t pending_size = sizeof own_buffer;
    volatile size_t pending_count = 0;
    char own_buffer[4096];
    bool ended = false;        // the end or a Ctrl-Z was read: nothing more until a seek
    bool failed = false;       // a write did not reach the file
    bool read_failed = false;  // a read ended on an error, not at the end of the file
};

namespace {

// Every open file, so that an end on a signal can write them all out; in fixed slots, which
// the handler of a fatal signal can read whatever the program was doing.
constexpr int max_open_files = 8;
std::atomic<TextFile*> open_files[max_open_files] = {};

std::atomic<TextFile*>* free_slot() {
    for (auto& slot : open_files) {
        if (slot.load() == nullptr) return &slot;
    }
    return nullptr;
}

TextFile* open_for_reading(const std::string& path) {
    int fd = open_regular_file(path, O_RDONLY);
    if (fd < 0) return nullptr;
    FILE* stream = fdopen(fd, "rb");
    TextFile* file = stream == nullptr ? nullptr : new (std::nothrow) TextFile;
    if (file == nullptr) {
        if (stream != nullptr)
            fclose(stream);
        else
            close(fd);
        return nullptr;
    }
    file->stream = stream;
    return file;
}

TextFile* file_writing_to(int fd) {
    if (fd < 0) return nullptr;
    TextFile* file = new (std::nothrow) TextFile;
    if (file == nullptr) {
        close(fd);
        return nullptr;
    }
    file->fd = fd;
    return file;
}

TextFile* open_for_writing(const std::string& path, OpenMode mode) {
    int flags = O_WRONLY | O_CREAT | (mode == OpenMode::append ? O_APPEND : O_TRUNC);
    int fd = open_regular_file(path, flags);
    if (fd >= 0 && mode == OpenMode::append) remove_trailing_ctrl_z(path.c_str());
    return file_writing_to(fd);
}

bool is_symlink(const std::string& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// The file a path names once symbolic links are followed; empty when there is none.
std::string real_path(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    std::string target = real != nullptr ? real : "";
    free(real);
    return target;
}

// The first free name of beside.part, beside.part2 .. beside.part99, made exclusively so
// that no file is ever written over; -1 with errno set (EEXIST: every name is taken).
int make_part(const std::string& beside, mode_t mode, std::string& part) {
    constexpr int last_number = 99;
    for (int number = 1; number <= last_number; ++number) {
        part = beside + ".part" + (number == 1 ? "" : std::to_string(number));
        int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// The new file is made beside the file to replace (the one a link points to), never over
// an existing one, with the old file's permissions. A file the user may not write to is
// refused as it was before.
TextFile* open_replacement(const std::string& path) {
    struct stat old;
    if (stat(path.c_str(), &old) != 0) return open_for_writing(path, OpenMode::write);
    std::string target = real_path(path);
    if (target.empty() || !S_ISREG(old.st_mode) || access(target.c_str(), W_OK) != 0) {
        return nullptr;
    }
    std::string part;
    int fd = make_part(is_symlink(path) ? target : path, old.st_mode & 0777, part);
    if (fd >= 0) fchmod(fd, old.st_mode & 07777);  // else the mode the umask left stays
    TextFile* file = file_writing_to(fd);
    if (file != nullptr) {
        file->replaces = target;
        file->written_path = part;
    }
    return file;
}

// Where a path leads once symbolic links are followed, also when the last link points at
// nothing yet (a file still to be made).
std::string link_destination(const std::string& path) {
    std::string target = real_path(path);
    if (!target.empty()) return target;
    std::string current = path;
    constexpr int most_links = 40;  // as many as the kernel follows
    for (int links = 0; links < most_links && is_symlink(current); ++links) {
        char buffer[4096];
        ssize_t length = readlink(current.c_str(), buffer, sizeof buffer);
        if (length <= 0 || static_cast<size_t>(length) == sizeof buffer) break;
        std::string next(buffer, static_cast<size_t>(length));
        size_t slash = current.find_last_of('/');
        if (next[0] != '/' && slash != std::string::npos)
            next = current.substr(0, slash + 1) + next;
        current = next;
    }
    return current;
}

PartRefusal part_refusal(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return PartRefusal::no_folder;
        case EACCES:
        case EPERM:
        case EROFS:
            return PartRefusal::folder_not_writable;
        case EEXIST:
            return PartRefusal::every_name_taken;
        default:
            return PartRefusal::failed;
    }
}

// The count is taken first: a fatal signal during the write must not write the bytes again.
bool write_pending(TextFile* file) {
    size_t count = file->pending_count;
    file->pending_count = 0;
    if (file->memory != nullptr) {
        file->memory->append(file->pending, count);
        return true;
    }
    bool written = write_all(file->fd, file->pending, count);
    if (!written) file->failed = true;
    return written;
}

bool put_byte(TextFile* file, uint8_t byte) {
    if (file->pending_count == file->pending_size && !write_pending(file)) return false;
    file->pending[file->pending_count] = static_cast<char>(byte);
    std::atomic_signal_fence(std::memory_order_release);  // the byte before its count
    file->pending_count = file->pending_count + 1;
    return true;
}

// Where a replacement ends up: in the old file's place when finished with every byte written;
// else beside it, unless it is unfinished and holds nothing. False when a finished one
// could not take the old file's place.
bool settle_replacement(const TextFile& file, bool finished, bool empty, std::string* kept_as) {
    if (kept_as != nullptr) kept_as->clear();
    if (file.replaces.empty()) return true;
    bool complete = finished && !file.failed;
    if (complete && rename(file.written_path.c_str(), file.replaces.c_str()) == 0) return true;
    if (!finished && empty) {
        unlink(file.written_path.c_str());
        return true;
    }
    if (kept_as != nullptr) *kept_as = file.written_path;
    return !complete;
}

int close_file(TextFile* file, bool finished, std::string* kept_as) {
    bool failed;
    if (file->stream != nullptr) {
        failed = ferror(file->stream) != 0;
        if (fclose(file->stream) != 0) failed = true;
    } else if (file->memory != nullptr) {
        failed = !write_pending(file);
    } else {
        write_pending(file);
        struct stat status;
        bool empty = fstat(file->fd, &status) == 0 && status.st_size == 0;
        if (close(file->fd) != 0) file->failed = true;
        bool settled = settle_replacement(*file, finished, empty, kept_as);
        failed = file->failed || !settled;
    }
    for (auto& slot : open_files) {
        TextFile* held = file;
        slot.compare_exchange_strong(held, nullptr);
    }
    delete file;
    return failed ? 1 : 0;
}

}  // namespace

TextFile* open_text_file(const char* name, OpenMode mode) {
    std::atomic<TextFile*>* slot = free_slot();
    if (slot == nullptr) return nullptr;
    std::string path = name;
    TextFile* file;
    if (mode == OpenMode::read) {
        file = open_for_reading(path);
    } else if (mode == OpenMode::replace) {
        file = open_replacement(path);
    } else {
        file = open_for_writing(path, mode);
    }
    slot->store(file);
    return file;
}

TextFile* open_memory_text_file(std::string& contents) {
    std::atomic<TextFile*>* slot = free_slot();
    if (slot == nullptr) return nullptr;
    TextFile* file = new (std::nothrow) TextFile;
    if (file == nullptr) return nullptr;
    contents.clear();
    file->memory = &contents;
    slot->store(file);
    return file;
}

TextFile* open_part_file(const char* name, PartFile& part, PartRefusal& refusal) {
    refusal = PartRefusal::failed;
    std::atomic<TextFile*>* slot = free_slot();
    if (slot == nullptr) return nullptr;
    part.destination = is_symlink(name) ? link_destination(name) : name;
    struct stat old;
    bool replacing = stat(part.destination.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    int fd = make_part(part.destination, replacing ? old.st_mode & 0777 : 0666, part.path);
    if (fd < 0) {
        refusal = part_refusal(errno);
        return nullptr;
    }
    if (replacing) fchmod(fd, old.st_mode & 07777);  // else the mode the umask left stays
    TextFile* file = file_writing_to(fd);
    if (file == nullptr) {
        unlink(part.path.c_str());
        return nullptr;
    }
    refusal = PartRefusal::none;
    slot->store(file);
    return file;
}

PartPlacing place_part_file(const PartFile& part, bool may_replace) {
    const char* from = part.path.c_str();
    const char* to = part.destination.c_str();
    if (may_replace) return rename(from, to) == 0 ? PartPlacing::placed : PartPlacing::failed;
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return PartPlacing::placed;
    // A file system without that kind of rename still refuses a link over an existing name.
    if ((errno == EINVAL || errno == ENOSYS) && link(from, to) == 0) {
        unlink(from);
        return PartPlacing::placed;
    }
    return errno == EEXIST ? PartPlacing::destination_taken : PartPlacing::failed;
}

bool part_file_empty(const PartFile& part) {
    struct stat status;
    return lstat(part.path.c_str(), &status) == 0 && status.st_size == 0;
}

void remove_part_file(const PartFile& part) {
    unlink(part.path.c_str());
}

EntryKind text_file_kind(const char* name) {
    return kind_of(name);
}

bool file_writable(const char* name) {
    return access(name, W_OK) == 0;
}

int close_text_file(TextFile* file, std::string* kept_as) {
    return close_file(file, true, kept_as);
}

int close_unfinished_text_file(TextFile* file, std::string* kept_as) {
    return close_file(file, false, kept_as);
}

void TextFileCloser::operator()(TextFile* file) const {
    close_unfinished_text_file(file);
}

void set_file_buffer(TextFile* file, char* buffer, size_t size) {
    if (file->stream != nullptr) {
        setvbuf(file->stream, buffer, _IOFBF, size);
        return;
    }
    write_pending(file);
    file->pending = buffer;
    file->pending_size = size;
}

int read_char(TextFile* file) {
    if (file->ended) return -1;
    int c = getc(file->stream);
    if (c == ctrl_z) {
        file->ended = true;
        return -1;
    }
    if (c == '\r') {
        int next = getc(file->stream);
        if (next == '\n') return '\n';
        if (next != EOF) ungetc(next, file->stream);
    }
    if (c != EOF) return c;
    file->ended = true;
    if (ferror(file->stream) != 0) file->read_failed = true;
    return -1;
}

char* read_line(TextFile* file, char* buffer, int size) {
    int length = 0;
    while (length < size - 1) {
        int c = read_char(file);
        if (c < 0) break;
        buffer[length++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    if (length == 0) return nullptr;
    buffer[length] = '\0';
    return buffer;
}

int write_char(TextFile* file, uint8_t byte) {
    bool written = (byte != '\n' || put_byte(file, '\r')) && put_byte(file, byte);
    return written ? 0 : 1;
}

bool file_write_failed(const TextFile* file) {
    return file->failed;
}

bool file_read_failed(const TextFile* file) {
    return file->read_failed;
}

long tell_file(TextFile* file) {
    if (file->stream != nullptr) return ftell(file->stream);
    off_t stored =
        file->memory ? static_cast<off_t>(file->memory->size()) : lseek(file->fd, 0, SEEK_CUR);
    return static_cast<long>(stored) + static_cast<long>(file->pending_count);
}

long file_length(TextFile* file) {
    if (file->is_held) return static_cast<long>(file->held.size());
    struct stat status;
    if (fstat(fileno(file->stream), &status) != 0) return 0;
    return static_cast<long>(status.st_size);
}

int seek_file(TextFile* file, long position) {
    file->ended = false;
    return fseek(file->stream, position, SEEK_SET) == 0 ? 0 : 1;
}

void rewind_file(TextFile* file) {
    file->ended = false;
    rewind(file->stream);
}

HoldResult hold_in_memory(TextFile* file, size_t limit) {
    rewind_file(file);
    std::string copy;
    char block[4096];
    size_t count;
    while (copy.size() <= limit && (count = fread(block, 1, sizeof block, file->stream)) > 0)
        copy.append(block, count);
    if (ferror(file->stream) != 0) {
        file->read_failed = true;
        return HoldResult::read_failed;
    }
    rewind_file(file);
    if (copy.size() > limit) return HoldResult::too_large;
    file->held = std::move(copy);
    FILE* stream = fmemopen(file->held.data(), file->held.size(), "rb");
    if (stream == nullptr) {
        file->read_failed = true;
        return HoldResult::read_failed;
    }
    fclose(file->stream);
    file->stream = stream;
    file->is_held = true;
    return HoldResult::held;
}

void write_out_text_files_now() {
    for (auto& slot : open_files) {
        TextFile* file = slot.load();
        if (file == nullptr || file->fd < 0) continue;
        ssize_t ignored = write(file->fd, file->pending, file->pending_count);
        (void)ignored;
        file->pending_count = 0;
    }
}

void close_all_text_files() {
    for (auto& slot : open_files) {
        if (TextFile* file = slot.load()) close_unfinished_text_file(file);
    }
}

}  // namespace peltra
