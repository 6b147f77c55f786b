// The MMS header file parser, the content-object entries built from it and the resolution
// of content locations, which must never leave the received MMS directory.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "store/message_file.h"
#include "store/mms_details.h"

namespace {

// A small store with a file, a sub-directory and links in and out.
const std::string& Store() {
  // Built once per process: the lambda runs on the first call only, so every input sees the same
  // tree, and the path returned always ends in "/MMS-IN/".
  static const std::string base = [] {
    char tmpl[] = "/tmp/vyk-fuzz-mms.XXXXXX";
    std::string root = ::mkdtemp(tmpl) ? tmpl : "/tmp";
    std::string mms = root + "/MMS-IN/";
    std::string sub = mms + "M1";
    ::mkdir(mms.c_str(), 0700);
    ::mkdir(sub.c_str(), 0700);
    // a.jpg lies inside the store and outside lies beside MMS-IN, so the links below give one
    // target outside (out), one inside (in) and one to the root above the store (up).
    for (const std::string& f : {sub + "/a.jpg", root + "/outside"})
      if (std::FILE* fp = std::fopen(f.c_str(), "w")) std::fclose(fp);
    (void)::symlink((root + "/outside").c_str(), (sub + "/out").c_str());
    (void)::symlink("a.jpg", (sub + "/in").c_str());
    (void)::symlink(root.c_str(), (sub + "/up").c_str());
    // A lambda passed to atexit cannot capture, so the root is kept in a static where the cleanup
    // can reach it.
    static std::string removeAtExit = root;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(removeAtExit, ec);
    });
    return mms;
  }();
  return base;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  vyk::store::MmsHeaderFields h = vyk::store::ParseMmsHeader(text);
  // The parsed field lengths are checked against fixed bounds: from and to at most 149 bytes,
  // subject at most 499.
  if (h.from.size() > 149 || h.to.size() > 149 || h.subject.size() > 499) __builtin_trap();
  const std::string& base = Store();
  for (const std::string& value : h.contentLocations) {
    vyk::store::ContentObject o = vyk::store::MakeContentObject(value);
    if (o.text.find('\t') == std::string::npos) __builtin_trap();
    // An empty result means the location was refused; only a resolved path is checked.
    auto full = vyk::store::ResolveContentLocation(base, o.location);
    if (!full) continue;
    char* real = ::realpath(full->c_str(), nullptr);
    // realpath follows the store's links, so a path through out or up resolves outside. Dropping
    // base's trailing '/' lets the MMS-IN directory itself also count as inside.
    bool inside = real && std::string_view(real).substr(0, base.size() - 1) ==
                              std::string_view(base).substr(0, base.size() - 1);
    ::free(real);
    // A "/../" left in the returned text also fails, even when its real path stays inside.
    if (!inside || full->find("/../") != std::string::npos) __builtin_trap();
  }
  return 0;
}
