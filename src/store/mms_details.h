// The logic of the MMS details dialog: the header text of a received MMS and its content
// objects, and opening an object in the text viewer or with the desktop's default program.
//
// A content location comes from a received message (the service writes what the sender
// sent), so it is treated as outside input: only locations that stay inside the received
// MMS directory are ever opened.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vyk::store {

struct ContentObject {
  std::string text;      // "name (type)", a tab, the location as written
  std::string location;  // the location relative to the received MMS directory
  std::string name;      // the display name: the location after its last separator
};

struct MmsDetails {
  std::string headerText;              // the first 8191 bytes of the header file
  std::vector<ContentObject> objects;  // in header order
  int selected = -1;                   // the first object, or -1 when there is none
};

// Reads a header file; a file that cannot be opened gives empty details.
MmsDetails LoadMmsDetails(const std::string& headerPath);

// The list entry of one "X-VykMMS-Content-Location:" value.
ContentObject MakeContentObject(std::string_view value);

// Why a location gives no path to open.
enum class LocationProblem {
  None,
  Outside,  // absolute, climbs out with "..", names the directory itself, or leads out
            // through a link
  Missing,  // stays inside, but nothing is there
};

// The full path of a location inside `mmsDirectory` (which ends in '/'), or nothing when
// the location is absolute, climbs out with "..", names the directory itself, or resolves
// (through links) to something outside it or to nothing; `problem` (when given) says which.
// Backslashes are separators.
std::optional<std::string> ResolveContentLocation(const std::string& mmsDirectory,
                                                  std::string_view location,
                                                  LocationProblem* problem = nullptr);

// The box text that tells the user why an object is not opened (empty for None).
std::string LocationProblemText(const std::string& name, LocationProblem problem);

enum class ViewResult { TextViewer, SystemOpen, Outside, Missing };

// The "View" action: the text viewer for SMIL, and for text types at a path without '.';
// otherwise the desktop's default program, with the object's directory as working
// directory. A location outside the directory, or one where nothing exists, starts
// nothing and is reported in an error box over the caller's window.
ViewResult ViewContentObject(const ContentObject& object, const std::string& mmsDirectory);
ViewResult ViewContentObject(const ContentObject& object);  // in ReceivedMmsDir()

}  // namespace vyk::store
