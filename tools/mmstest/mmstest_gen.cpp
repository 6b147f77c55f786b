// mmstest-gen DESCRIPTION OUTPUT: writes the binary test MMS described by a text file (see
// MMSTEST.txt for the form). Only what the test message needs is understood: the headers
// named there, text parts in UTF-8 and a multipart/mixed body. Anything else is an error.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Every error ends the program with status 1, so no partial message is ever left as the result of
// a run.
[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "mmstest-gen: %s\n", why.c_str());
  std::exit(1);
}

// Strings are written null-terminated.
void Text(Bytes& out, const std::string& s) {
  // A text string starting with a byte of 0x80 or above needs a quote; none here do.
  if (!s.empty() && static_cast<unsigned char>(s[0]) >= 0x80) Fail("text starts with a high byte");
  out.insert(out.end(), s.begin(), s.end());
  out.push_back(0);
}

// Seven bits per byte, most significant group first, with the top bit set on all but the last
// byte; for example 300 gives 0x82 0x2c.
void Uintvar(Bytes& out, std::size_t v) {
  unsigned char groups[5];
  int n = 0;
  do {
    groups[n++] = static_cast<unsigned char>(v & 0x7f);
    v >>= 7;
  } while (v && n < 5);
  while (n-- > 0) out.push_back(static_cast<unsigned char>(groups[n] | (n ? 0x80 : 0)));
}

// Value-length followed by the value.
void WithLength(Bytes& out, const Bytes& value) {
  // Lengths up to 30 take one byte; longer ones are 31 followed by the length as a uintvar.
  if (value.size() <= 30) {
    out.push_back(static_cast<unsigned char>(value.size()));
  } else {
    out.push_back(31);
    Uintvar(out, value.size());
  }
  out.insert(out.end(), value.begin(), value.end());
}

void Header(Bytes& out, const std::string& name, const std::string& value) {
  if (name == "X-Mms-Message-Type") {
    if (value != "m-send-req") Fail("only m-send-req messages are made");
    out.insert(out.end(), {0x8c, 0x80});
  } else if (name == "X-Mms-Transaction-Id") {
    out.push_back(0x98);
    Text(out, value);
  } else if (name == "X-Mms-MMS-Version") {
    unsigned major = 0, minor = 0;
    if (std::sscanf(value.c_str(), "%u.%u", &major, &minor) != 2 || major > 7 || minor > 14)
      Fail("bad version " + value);
    // The major version goes in bits 4 to 6 and the minor in bits 0 to 3; for example "1.2" gives
    // 0x92.
    out.insert(out.end(), {0x8d, static_cast<unsigned char>(0x80 | (major << 4) | minor)});
  } else if (name == "From") {
    if (value != "insert-address-token") Fail("From is left to the server (insert-address-token)");
    out.insert(out.end(), {0x89, 0x01, 0x81});
  } else if (name == "Subject") {
    out.push_back(0x96);
    Text(out, value);
  } else if (name == "Content-Type") {
    if (value != "application/vnd.wap.multipart.mixed") Fail("the body is multipart/mixed");
    out.insert(out.end(), {0x84, 0xa3});
  } else {
    Fail("unknown header " + name);
  }
}

struct Part {
  std::string type;
  std::string name;
  std::vector<std::string> lines;
};

Bytes PartBytes(const Part& p) {
  if (p.type != "text/plain") Fail("only text/plain parts are made");
  Bytes headers;
  // Content type: general form, text/plain (0x03) with charset utf-8 (MIBenum 106).
  WithLength(headers, Bytes{0x83, 0x81, 0x80 | 106});
  if (!p.name.empty()) {
    headers.push_back(0x8e);  // Content-Location
    Text(headers, p.name);
  }
  std::string data;
  // Lines are joined with CRLF, with none after the last line.
  for (std::size_t i = 0; i < p.lines.size(); ++i) data += (i ? "\r\n" : "") + p.lines[i];
  Bytes out;
  // Each part is its header length and data length as uintvars, followed by the headers and then
  // the data.
  Uintvar(out, headers.size());
  Uintvar(out, data.size());
  out.insert(out.end(), headers.begin(), headers.end());
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) Fail("usage: mmstest-gen DESCRIPTION OUTPUT");
  std::ifstream in(argv[1]);
  if (!in) Fail(std::string("cannot read ") + argv[1]);
  Bytes out;
  std::vector<Part> parts;
  bool typed = false;
  std::string line;
  // Once the first "part" line is read, every later line that does not start a new part is content
  // of the last one, even blank, "#" or "header" lines.
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("part ", 0) == 0) {
      std::istringstream words(line.substr(5));
      Part p;
      words >> p.type >> p.name;
      parts.push_back(p);
    } else if (!parts.empty()) {
      parts.back().lines.push_back(line);
    } else if (line.empty() || line[0] == '#') {
      continue;
    } else if (line.rfind("header ", 0) == 0) {
      std::string rest = line.substr(7);
      std::size_t blank = rest.find(' ');
      if (blank == std::string::npos) Fail("header without a value: " + line);
      if (typed) Fail("Content-Type must be the last header");
      Header(out, rest.substr(0, blank), rest.substr(blank + 1));
      // Set after the header is written, so Content-Type is accepted once, and any header after it
      // fails.
      typed = rest.compare(0, blank, "Content-Type") == 0;
    } else {
      Fail("cannot read line: " + line);
    }
  }
  if (!typed || parts.empty()) Fail("the description needs a Content-Type header and a part");
  for (Part& p : parts)  // trailing blank lines of a part are layout, not content
    while (!p.lines.empty() && p.lines.back().empty()) p.lines.pop_back();
  // The body is the part count, then each part in the order the description gives them.
  Uintvar(out, parts.size());
  for (const Part& p : parts) {
    Bytes b = PartBytes(p);
    out.insert(out.end(), b.begin(), b.end());
  }
  std::FILE* f = std::fopen(argv[2], "wb");
  // Fails when the file cannot be opened, is written short, or cannot be closed.
  if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0)
    Fail(std::string("cannot write ") + argv[2]);
  return 0;
}
