/*
 * Loads a received MMS header and turns each content location it names into a list entry. Before
 * any object is opened, its location is checked against the received MMS directory. LoadMmsDetails
 * reads a capped window of the header file, parses its content locations and builds one
 * ContentObject per value with MakeContentObject. ViewContentObject passes an object's location to
 * ResolveContentLocation, which joins the location's parts to the store directory and compares
 * realpath results to decide None, Outside or Missing. It then shows an error box, or opens the
 * path in the text viewer or with the system's program.
 */
#include "store/mms_details.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>

#include "config/directories.h"
#include "config/safe_files.h"
#include "config/text.h"
#include "interaction/interaction.h"
#include "store/lines.h"
#include "store/message_file.h"

namespace vyk::store {

namespace {

// realpath with a null buffer allocates its result, which the unique_ptr frees; nullopt whenever
// the path cannot be resolved, for example when a component does not exist.
std::optional<std::string> RealPath(const std::string& path) {
  std::unique_ptr<char, decltype(&::free)> real(::realpath(path.c_str(), nullptr), &::free);
  if (!real) return std::nullopt;
  return std::string(real.get());
}

}  // namespace

// Example: "img/a.jpg;image/jpeg" gives name "a.jpg", text "a.jpg (image/jpeg)\timg/a.jpg" and
// location "img/a.jpg". The type is cut to 150 bytes and then to the text before any further ';'.
ContentObject MakeContentObject(std::string_view value) {
  std::string_view path = value, type;
  std::size_t semi = value.find(';');
  if (semi != std::string_view::npos) {
    path = value.substr(0, semi);
    type = CutToCapacity(value.substr(semi + 1), 150);
    type = type.substr(0, type.find(';'));
  }
  // Either kind of slash ends the directory part, so "dir\\a.txt" also gives the name "a.txt".
  std::size_t sep = path.find_last_of("\\/");
  std::string_view name = sep == std::string_view::npos ? path : path.substr(sep + 1);
  ContentObject o;
  o.name.assign(name);
  o.text.assign(name);
  if (!type.empty()) {
    o.text += " (";
    o.text += type;
    o.text += ')';
  }
  o.text += '\t';
  o.text += path;
  o.location.assign(path);
  return o;
}

MmsDetails LoadMmsDetails(const std::string& headerPath) {
  MmsDetails d;
  int fd = config::OpenFileForReading(headerPath, kMessageFileCap);  // a window is read
  if (fd < 0) return d;
  d.headerText = ReadMmsHeaderText(fd);
  ::close(fd);
  for (const std::string& value : ParseMmsHeader(d.headerText).contentLocations)
    d.objects.push_back(MakeContentObject(value));
  if (!d.objects.empty()) d.selected = 0;
  return d;
}

std::optional<std::string> ResolveContentLocation(const std::string& mmsDirectory,
                                                  std::string_view location,
                                                  LocationProblem* problem) {
  LocationProblem ignored;
  LocationProblem& why = problem ? *problem : ignored;
  // Set before any check, so every early return up to the store lookup reports Outside.
  why = LocationProblem::Outside;
  std::string loc(location);
  for (char& c : loc)
    if (c == '\\') c = '/';
  if (loc.empty() || loc.front() == '/') return std::nullopt;
  // A drive or device prefix ("C:/...") is a Windows absolute path: never in the store.
  std::size_t colon = loc.find(':');
  // "C:/x" has its colon at 1, before the slash at 2. Without any slash, find gives npos, so any
  // colon at all rejects the location, as in "a:b".
  if (colon != std::string::npos && colon < loc.find('/')) return std::nullopt;

  std::vector<std::string_view> parts;
  std::string_view rest = loc;
  // Empty parts and "." are dropped, and ".." removes the part before it. "a/../../b" climbs above
  // the store at its second "..", and "a/.." leaves no parts, which names the directory itself.
  while (!rest.empty()) {
    std::size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (parts.empty()) return std::nullopt;
      parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  if (parts.empty()) return std::nullopt;

  std::string base = mmsDirectory;
  if (base.empty() || base.back() != '/') base += '/';
  std::optional<std::string> realBase = RealPath(base);
  if (!realBase) {
    why = LocationProblem::Missing;  // no store, so no object in it
    return std::nullopt;
  }
  // The trailing slash keeps a sibling such as "/store2/x" from passing as inside "/store"; the
  // root is already its own prefix.
  std::string prefix = *realBase == "/" ? "/" : *realBase + "/";
  // Strictly longer than the prefix, so the store itself only counts as inside when allowBase is
  // set, which happens only for the ancestor checks.
  auto inside = [&](const std::string& real, bool allowBase) {
    if (allowBase && real == *realBase) return true;
    return real.compare(0, prefix.size(), prefix) == 0 && real.size() > prefix.size();
  };
  // paths[i] is the base joined with parts 0..i, so the last entry equals full.
  std::vector<std::string> paths;  // base + the first 1, 2, ... parts
  std::string full = base;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) full += '/';
    full += parts[i];
    paths.push_back(full);
  }
  // Links are followed the way the viewer will follow them: the target must lie inside.
  if (std::optional<std::string> realFull = RealPath(full)) {
    // The joined path, not its resolved form, is returned, but only after its resolved target is
    // proven to lie strictly inside the store.
    if (!inside(*realFull, false)) return std::nullopt;
    why = LocationProblem::None;
    return full;
  }
  // Nothing at the end of the path: the deepest part that exists says whether the path
  // still lies inside (then the object is missing) or has left through a link.
  for (std::size_t i = paths.size() - 1; i-- > 0;) {
    if (std::optional<std::string> real = RealPath(paths[i])) {
      if (!inside(*real, true)) return std::nullopt;
      break;
    }
  }
  why = LocationProblem::Missing;
  return std::nullopt;
}

std::string LocationProblemText(const std::string& name, LocationProblem problem) {
  switch (problem) {
    case LocationProblem::Outside:
      return name + " is not opened: its location lies outside the received MMS directory.";
    case LocationProblem::Missing: return name + " does not exist.";
    case LocationProblem::None: break;
  }
  return {};
}

ViewResult ViewContentObject(const ContentObject& object, const std::string& mmsDirectory) {
  LocationProblem problem = LocationProblem::None;
  std::optional<std::string> full = ResolveContentLocation(mmsDirectory, object.location, &problem);
  if (!full) {
    // An object without a name is reported by its location.
    ShowOwned(LocationProblemText(object.name.empty() ? object.location : object.name, problem),
              Icon::Error);
    return problem == LocationProblem::Missing ? ViewResult::Missing : ViewResult::Outside;
  }
  // text holds the name, the type and the location, so both tests search all three,
  // case-insensitively.
  bool viewer = config::FindNoCase(object.text, "application/smil") != std::string::npos ||
                (object.location.find('.') == std::string::npos &&
                 config::FindNoCase(object.text, "text/") != std::string::npos);
  if (viewer) {
    Ui().OpenInViewer(*full);
    return ViewResult::TextViewer;
  }
  // full always contains '/' because base ends in one, so the working directory is the object's
  // own directory.
  Ui().OpenWithSystem(*full, full->substr(0, full->rfind('/')));
  return ViewResult::SystemOpen;
}

ViewResult ViewContentObject(const ContentObject& object) {
  return ViewContentObject(object, config::ReceivedMmsDir());
}

}  // namespace vyk::store
