// Initialisation-file ("profile") reading and writing with the semantics of the classic
// profile-string calls, shared byte-compatibly with the gateway services:
//
// - sections and keys match ignoring ASCII case; blanks around section names, key names and
//   values are ignored; a value runs to the end of its line; a value enclosed in a matching
//   pair of quotes (' or ") is read without them;
// - only the first section of a name is used, and in it the first key of a name;
// - a line without "=" is a key without a value (it reads as the default);
// - lines end in CR LF, LF or CR; every line a write does not touch is kept byte for byte.
//
// Writes are atomic and serialised: the new content goes into a temporary file beside the
// old one, is flushed and renamed over it, all under an advisory lock on a lock file beside
// it (".NAME.lock"), which the services take too. A reader sees the old or the new file.
// Writes refuse text that would change the file's structure: a section, key or value holding
// CR, LF or NUL, a section name holding "]", a key name holding "=" or "]".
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

// Reads an unsigned number the way the services do: decimal digits after optional blanks;
// anything else gives `defaultValue`.
unsigned ReadProfileUInt(const std::string& file, std::string_view section, std::string_view key,
                         unsigned defaultValue);

// Reads a whole section as "name=value" lines (a key without value gives its name alone;
// comment lines beginning with ';' are left out), as a buffer of `capacity` characters
// would hold them: entries that do not fit are cut or dropped (0 means no limit).
std::vector<std::string> ReadProfileSection(const std::string& file, std::string_view section,
                                            std::size_t capacity = 0);

// The key names of a section, in file order.
std::vector<std::string> ReadProfileKeys(const std::string& file, std::string_view section);

// Writes `value` for `key` (creating the file, the section or the key as needed).
// No value removes the key; no key removes the whole section. Returns false, leaving the
// file as it was, when the text is refused or the file cannot be written.
bool WriteProfileString(const std::string& file, std::string_view section,
                        std::optional<std::string_view> key,
                        std::optional<std::string_view> value);

// Writes a number with "%u".
bool WriteProfileUInt(const std::string& file, std::string_view section, std::string_view key,
                      unsigned value);

// The yes-test: true when the value begins with 'Y', 'y' or '1', or equals "TRUE" in any case.
bool IsYes(std::string_view value);

}  // namespace vyk::config
