/*
 * Gathers the changes as config::ProfileEdit entries in call order and writes them all through a
 * single config::WriteProfileStrings call in Commit; an edit without a value removes its key, and
 * one without key or value removes the section.
 */
#include "pages/profile_batch.h"

#include <utility>

namespace vyk::pages {

void ProfileBatch::Set(std::string_view section, std::string_view key,
                       std::optional<std::string_view> value) {
  config::ProfileEdit e{std::string(section), std::string(key), std::nullopt};
  if (value) e.value = std::string(*value);
  edits_.push_back(std::move(e));
}

void ProfileBatch::SetOrRemove(std::string_view section, std::string_view key,
                               const std::string& value) {
  Set(section, key, value.empty() ? std::nullopt : std::optional<std::string_view>(value));
}

void ProfileBatch::RemoveSection(std::string_view section) {
  edits_.push_back({std::string(section), std::nullopt, std::nullopt});
}

bool ProfileBatch::Commit() {
  const bool ok = config::WriteProfileStrings(file_, edits_);
  // Kept after a failed write, so a later Commit retries the same edits.
  if (ok) edits_.clear();
  return ok;
}

}  // namespace vyk::pages
