// The changes a page makes to one configuration file, gathered and written together through
// the profile writer's batch (one lock, one atomic replacement): a crash or a kill half way
// leaves the file as it was or with every change, never with some.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/profile.h"

namespace vyk::pages {

class ProfileBatch {
 public:
  explicit ProfileBatch(std::string file) : file_(std::move(file)) {}

  // The same meanings as the single profile write: a value sets the key, none removes it.
  void Set(std::string_view section, std::string_view key, std::optional<std::string_view> value);
  // An empty text removes the key.
  void SetOrRemove(std::string_view section, std::string_view key, const std::string& value);
  // Removes every section of the name.
  void RemoveSection(std::string_view section);

  // Writes every change made so far, in order; false, with the file as it was, when a text
  // is refused or the file cannot be written. Nothing to write is a success.
  bool Commit();

 private:
  std::string file_;
  std::vector<config::ProfileEdit> edits_;
};

}  // namespace vyk::pages
