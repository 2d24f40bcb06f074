#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <new>
#include <vector>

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

const char* stdio_mode(OpenMode mode) {
    switch (mode) {
        case OpenMode::read:
            return "rb";
        case OpenMode::write:
            return "wb";
        case OpenMode::append:
            return "ab";
    }
    return "rb";
}

bool is_directory(FILE* stream) {
    struct stat status;
    return fstat(fileno(stream), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

struct TextFile {
    FILE* stream = nullptr;
    bool ended = false;        // a Ctrl-Z was read: nothing more until a seek
    bool failed = false;       // a write did not reach the file
    bool read_failed = false;  // a read ended on an error, not at the end of the file
};

namespace {
// Every open file, so that an orderly end on a signal can write them all out.
std::vector<TextFile*> open_files;
}  // namespace

TextFile* open_text_file(const char* name, OpenMode mode) {
    std::string path = resolve_dos_name(name, NameKind::file);
    if (mode == OpenMode::append) remove_trailing_ctrl_z(path.c_str());
    FILE* stream = fopen(path.c_str(), stdio_mode(mode));
    if (stream == nullptr) return nullptr;
    // Reading a directory opens on Linux but yields nothing a data file would.
    TextFile* file = is_directory(stream) ? nullptr : new (std::nothrow) TextFile{stream};
    if (file == nullptr) {
        fclose(stream);
    } else {
        open_files.push_back(file);
    }
    return file;
}

bool text_file_exists(const char* name) {
    struct stat status;
    return stat(resolve_dos_name(name, NameKind::file).c_str(), &status) == 0;
}

int close_text_file(TextFile* file) {
    bool failed = file->failed || ferror(file->stream) != 0;
    if (fclose(file->stream) != 0) failed = true;
    std::erase(open_files, file);
    delete file;
    return failed ? 1 : 0;
}

void set_file_buffer(TextFile* file, char* buffer, size_t size) {
    setvbuf(file->stream, buffer, _IOFBF, size);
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
    if (c == EOF && ferror(file->stream) != 0) file->read_failed = true;
    return c == EOF ? -1 : c;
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
    bool written =
        (byte != '\n' || putc('\r', file->stream) != EOF) && putc(byte, file->stream) != EOF;
    if (!written) file->failed = true;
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

void close_all_text_files() {
    while (!open_files.empty())
        close_text_file(open_files.back());
}

}  // namespace peltra
