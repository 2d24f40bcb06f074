// File names resolved the way DOS resolved them, on a file system that tells case apart.
//
// DOS names were case-insensitive, and the user types them as he always did: DATA.CVX for a
// file that Linux lists as data.cvx. A name is used as typed when that exact name exists;
// otherwise a unique case-insensitive match of its last component, in the directory the
// name gives, stands in for it. With no match, or more than one, the name stays as typed
// (so a new file gets exactly the typed name). A name starting with '/' is a full path.
#pragma once

#include <string>

namespace peltra {

enum class NameKind { file, directory };

// The path to use for name; kind says which entries may stand in for it (a file name is
// never matched by a directory, nor a directory name by a file).
std::string resolve_dos_name(const std::string& name, NameKind kind);

}  // namespace peltra
