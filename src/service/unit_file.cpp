/*
 * Builds systemd service unit text, then writes, locates, creates and deletes unit files.
 * ServiceUnitText quotes the executable through QuoteExecArgument and escapes the description and
 * environment line. It returns empty text when any part holds a line break or NUL. WriteUnitFile
 * stores the text through a temporary file that is renamed into place. The file functions return 0
 * or an errno value.
 */
#include "service/unit_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace vyk::service {

namespace {

// CR, LF and NUL would end or cut a setting's line. The view is given length 3 so that the NUL is
// part of the search set.
bool Writable(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

std::string WithSlash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

}  // namespace

// Example: /opt/a$b%c becomes "/opt/a$$b%%c" with the quotes. '%' is doubled because it starts a
// specifier, '$' because ExecStart expands variables. Backslash and '"' are escaped.
std::string QuoteExecArgument(std::string_view path) {
  if (!Writable(path)) return {};
  std::string out = "\"";
  for (char c : path) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '%': out += "%%"; break;
      case '$': out += "$$"; break;
      default: out += c;
    }
  }
  out += '"';
  return out;
}

std::string ServiceUnitText(std::string_view displayName, std::string_view executable,
                            const UnitOptions& options) {
  std::string exec = QuoteExecArgument(executable);
  // Callers must treat empty text as unwritable input.
  if (exec.empty() || !Writable(displayName) || !Writable(options.wantedBy)) return {};
  std::string environment;
  if (!options.dataDirectory.empty()) {
    // One quoted assignment: backslash and '"' escaped, the specifier sign '%' doubled ('$'
    // is not expanded in Environment= and stays single).
    const std::string assignment = "VYKSMS_DATA_DIR=" + options.dataDirectory;
    if (!Writable(assignment)) return {};
    environment = "Environment=\"";
    for (char c : assignment) {
      if (c == '\\' || c == '"') environment += '\\';
      if (c == '%') environment += '%';
      environment += c;
    }
    environment += "\"\n";
  }
  std::string description;
  for (char c : displayName) {
    // Description needs only '%' doubled: "100% up" becomes "100%% up".
    if (c == '%') description += '%';
    description += c;
  }
  return "[Unit]\n"
         "Description=" +
         description +
         "\n"
         "\n"
         "[Service]\n"
         "Type=simple\n"
         "ExecStart=" +
         exec + "\n" + environment +
         "\n"
         "[Install]\n"
         "WantedBy=" +
         options.wantedBy + "\n";
}

int WriteUnitFile(const std::string& directory, const std::string& unit, std::string_view text) {
  const std::string path = WithSlash(directory) + unit;
  // The temporary file sits in the target's own directory, so rename replaces the unit in one
  // step. A reader sees the old file or the new one, never a partial one.
  std::string tmpl = path + ".XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  int error = 0;
  std::string_view rest = text;
  while (!rest.empty() && error == 0) {
    ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0) {
      // On EINTR the same write is retried. Any other error ends the loop.
      if (errno != EINTR) error = errno;
      continue;
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  // mkostemp creates the file as 0600; 0644 lets readers other than the owner see the unit.
  if (error == 0 && ::fchmod(fd, 0644) != 0) error = errno;
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(name.data(), path.c_str()) != 0) error = errno;
  // On any failure the temporary file is removed and any existing unit file is left as it was.
  if (error != 0) ::unlink(name.data());
  return error;
}

std::string UserUnitDirectory() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // Only an absolute XDG_CONFIG_HOME is used; for example, /home/u/.cfg gives
  // /home/u/.cfg/systemd/user/.
  if (config && config[0] == '/') return WithSlash(config) + "systemd/user/";
  std::string home;
  if (const char* h = std::getenv("HOME"); h && h[0] == '/') {
    home = h;
  } else {
    struct passwd pw {};
    struct passwd* found = nullptr;
    char buf[4096];
    // When HOME is unset or relative, the passwd entry's home directory is used. With neither, the
    // result is empty.
    if (::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir)
      home = found->pw_dir;
  }
  if (home.empty()) return {};
  return WithSlash(home) + ".config/systemd/user/";
}

int CreateUnitDirectory(const std::string& directory) {
  if (directory.empty()) return ENOENT;
  const std::string dir = WithSlash(directory);
  // Creates each ancestor in turn: "/a/b" becomes "/a/b/" and runs mkdir "/a", then "/a/b".
  // Starting at 1 skips the root slash. EEXIST is tolerated, so the stat below checks that the
  // last component is really a directory.
  for (std::size_t pos = 1; pos < dir.size(); ++pos) {
    if (dir[pos] != '/') continue;
    if (::mkdir(dir.substr(0, pos).c_str(), 0755) != 0 && errno != EEXIST) return errno;
  }
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

int DeleteUnitFile(const std::string& directory, const std::string& unit) {
  // A file that is already gone counts as deleted, so removing twice still returns 0.
  if (::unlink((WithSlash(directory) + unit).c_str()) == 0 || errno == ENOENT) return 0;
  return errno;
}

}  // namespace vyk::service
