#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <new>

#include "platform/dos_names.h"

namespace peltra {

namespace {

constexpr int ctrl_z = 0x1A;

// A Ctrl-Z stored by an editor or by an earlier DOS program as the last byte would
// otherwise end the file in front of everything appended after it.
void remove_trailing_ctrl_z(const char* path) {
    int fd = open(path, O_RDWR);
    if (fd < 0) return;
    struct stat status;
    unsigned char last = 0;
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0 &&
        pread(fd, &last, 1, status.st_size - 1) == 1 && last == ctrl_z) {
        if (ftruncate(fd, status.st_size - 1) != 0) last = 0;
    }
    close(fd);
}

bool is_directory(int fd) {
    struct stat status;
    return fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
}

// Hands bytes to the kernel, resuming after partial writes; false when a write fails.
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

}  // namespace

// A file read goes through stdio. A file written keeps its bytes in a buffer of its own,
// handed to the kernel with write(2) alone, so that the handler of a fatal signal can still
// write out what a file holds (see write_out_text_files_now).
struct TextFile {
    FILE* stream = nullptr;  // reading
    int fd = -1;             // writing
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

// Reading a directory opens on Linux but yields nothing a data file would.
TextFile* open_for_reading(const std::string& path) {
    FILE* stream = fopen(path.c_str(), "rb");
    if (stream == nullptr) return nullptr;
    TextFile* file = is_directory(fileno(stream)) ? nullptr : new (std::nothrow) TextFile;
    if (file == nullptr) {
        fclose(stream);
        return nullptr;
    }
    file->stream = stream;
    return file;
}

TextFile* open_for_writing(const std::string& path, OpenMode mode) {
    if (mode == OpenMode::append) remove_trailing_ctrl_z(path.c_str());
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode == OpenMode::append ? O_APPEND : O_TRUNC);
    int fd = open(path.c_str(), flags, 0666);
    if (fd < 0) return nullptr;
    TextFile* file = new (std::nothrow) TextFile;
    if (file == nullptr) {
        close(fd);
        return nullptr;
    }
    file->fd = fd;
    return file;
}

// The count is taken first: a fatal signal during the write must not write the bytes again.
bool write_pending(TextFile* file) {
    size_t count = file->pending_count;
    file->pending_count = 0;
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

}  // namespace

TextFile* open_text_file(const char* name, OpenMode mode) {
    std::atomic<TextFile*>* slot = free_slot();
    if (slot == nullptr) return nullptr;
    std::string path = resolve_dos_name(name, NameKind::file);
    TextFile* file = mode == OpenMode::read ? open_for_reading(path) : open_for_writing(path, mode);
    slot->store(file);
    return file;
}

bool text_file_exists(const char* name) {
    struct stat status;
    return stat(resolve_dos_name(name, NameKind::file).c_str(), &status) == 0;
}

int close_text_file(TextFile* file) {
    bool failed;
    if (file->stream != nullptr) {
        failed = ferror(file->stream) != 0;
        if (fclose(file->stream) != 0) failed = true;
    } else {
        failed = !write_pending(file) || file->failed;
        if (close(file->fd) != 0) failed = true;
    }
    for (auto& slot : open_files) {
        TextFile* held = file;
        slot.compare_exchange_strong(held, nullptr);
    }
    delete file;
    return failed ? 1 : 0;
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
    return ftell(file->stream);
}

int seek_file(TextFile* file, long position) {
    file->ended = false;
    return fseek(file->stream, position, SEEK_SET) == 0 ? 0 : 1;
}

void rewind_file(TextFile* file) {
    file->ended = false;
    rewind(file->stream);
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
        if (TextFile* file = slot.load()) close_text_file(file);
    }
}

}  // namespace peltra
