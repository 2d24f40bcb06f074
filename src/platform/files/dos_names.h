// File names resolved the way DOS resolved them, on a file system that tells case apart.
//
// DOS names were case-insensitive, and the user types them as he always did: DATA.CVX for a
// file that Linux lists as data.cvx. A name is used as typed when that exact name exists;
// otherwise a unique case-insensitive match of its last component, in the directory the
// name gives, stands in for it. With no match, or more than one, the name stays as typed
// (so a new file gets exactly the typed name). A name starting with '/' is a full path.
//
// Typed names hold the screen's CP437 bytes, Linux names are UTF-8: a name that is not
// well-formed UTF-8 is taken as typed CP437 text and converted, so "café" typed at a prompt
// finds, or creates, the file that Linux lists as café.
#pragma once

#include <string>
#include <string_view>

namespace peltra {

// The name as the file system knows it: UTF-8 as it stands, else converted from CP437.
std::string linux_name(std::string_view name);

enum class NameKind { file, directory };

// The path to use for a typed name; kind says which entries may stand in for it (a file name is
// never matched by a directory, nor a directory name by a file).
std::string resolve_dos_name(const std::string& typed, NameKind kind);

}  // namespace peltra
