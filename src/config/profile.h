// Initialisation-file ("profile") reading and writing with the semantics of the classic
// profile-string calls, shared byte-compatibly with the gateway services:
//
// - sections and keys match ignoring ASCII case; blanks around section names, key names and
//   values are ignored; a value runs to the end of its line; a value enclosed in a matching
//   pair of quotes (' or ") is read without them;
// - only the first section of a name is used, and in it the first line of a key;
// - a line without "=" is a key without a value (it reads as the default); lines before the
//   first section header belong to no section; a UTF-8 byte order mark is skipped;
// - lines end in CR LF, LF or CR; every line a write does not touch is kept byte for byte, and
//   new lines take the file's own line end.
//
// Files are reached through the file layer (safe_files.h): never through a link, never
// blocking, at most kIniFileCap bytes; a file refused there reads as all defaults, and a
// write to it fails. Writes are atomic and serialised (atomic_file.h): a reader sees the
// old or the new file, and two writers never lose each other's changes; a writer waits at
// most kLockWait for another. After a failed write, TakeWriteProblem() says why. Writes
// refuse text that would change the file's structure: a section, key or value holding CR,
// LF or NUL, a section name holding "]", a key name holding "=" or "]" or beginning
// with "[", ";" or "#".
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vyk::config {

// Reads one value. `capacity` is the size of the caller's buffer including the terminator:
// at most capacity - 1 characters are returned (0 means no limit).
std::string ReadProfileString(const std::string& file, std::string_view section,
                              std::string_view key, std::string_view defaultValue = {},
                              std::size_t capacity = 0);

// Reads a number as the classic integer call does: a missing or empty value gives
// `defaultValue`; otherwise optional blanks and sign, then digits (decimal, or hexadecimal,
// octal or binary after "0x", "0o", "0b") up to the first other character, modulo 2^32;
// a value with no digits at all reads as 0.
unsigned ReadProfileUInt(const std::string& file, std::string_view section, std::string_view key,
                         unsigned defaultValue);

// Reads the first section of the name as "name=value" entries, in file order, duplicates
// included (a key without "=" gives its name alone; blank lines and comment lines beginning
// with ';' are left out; values keep their quotes), as a buffer of `capacity` characters
// would hold them: the entry that does not fit is cut and the rest dropped (0: no limit).
std::vector<std::string> ReadProfileSection(const std::string& file, std::string_view section,
                                            std::size_t capacity = 0);

// The key names of a section, in file order; lines without "=" are not keys here.
std::vector<std::string> ReadProfileKeys(const std::string& file, std::string_view section);

// Writes `value` for `key` (creating the file, the section or the key as needed): an
// existing key keeps its line, only the value after "=" changes; a new key goes after the
// last key of its section; a new section goes at the end of the file. Leading blanks of the
// value are dropped. No value removes every line of the key in its section; no key removes
// the section (every section of that name). Returns false, leaving the file as it was, when
// the text is refused or the file cannot be written.
bool WriteProfileString(const std::string& file, std::string_view section,
                        std::optional<std::string_view> key, std::optional<std::string_view> value);

// One change of a batch: the same meaning as the arguments of WriteProfileString.
struct ProfileEdit {
  std::string section;
  std::optional<std::string> key;
  std::optional<std::string> value;
};

// Several changes to one file, made in order under one lock and written with one atomic
// replacement: a reader, or a writer killed half way, sees the file with all of them or
// none. False, with the file as it was, when any text is refused or the file cannot be
// written.
bool WriteProfileStrings(const std::string& file, const std::vector<ProfileEdit>& edits);

// Writes a number with "%u".
bool WriteProfileUInt(const std::string& file, std::string_view section, std::string_view key,
                      unsigned value);

// The yes-test: true when the value begins with 'Y', 'y' or '1', or equals "TRUE" in any case.
bool IsYes(std::string_view value);

}  // namespace vyk::config
