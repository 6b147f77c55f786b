/*
 * Tests the four store scanners. Each walks a store's base directory and one subdirectory level,
 * reads every matching message, header or control file, and fills a StoreList with rows of fields.
 * Total counts every match, listed or not. Helpers turn a list into a map of joined columns keyed
 * by relative path, age directories, and check the shape of the time column. The cases cover
 * status text, decoding, ordering by pattern, the 5000-row cap, files vanishing mid-scan, hostile
 * files each reported once through the file-problem sink, removal of stale empty subdirectories,
 * and the walker and time helpers beneath the scanners.
 */
#include "store/scan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <regex>
#include <thread>

#include "config/safe_files.h"
#include "store/walker.h"
#include "support/temp_dir.h"

namespace vyk::store {
namespace {

namespace fs = std::filesystem;

// The entries of a list keyed by relative path, each as its strings 1 to strings - 1 but
// the time column joined with '|'.
std::map<std::string, std::string> Rows(const StoreList& list, int strings, int timeColumn = 4) {
  // Field 0 is skipped, and the time column is left out because its value depends on when the file
  // was made. For example, strings 6 with time column 4 joins fields 1, 2, 3 and 5 as "a|b|c|d".
  // Keying the map by relative path makes walk order irrelevant.
  std::map<std::string, std::string> rows;
  for (const StoreEntry& e : list.entries) {
    std::string row;
    for (int k = 1; k < strings; ++k)
      if (k != timeColumn) row += std::string(k > 1 ? "|" : "") + std::string(e.Field(k));
    rows[std::string(e.RelativePath())] = row;
  }
  return rows;
}

// Sets a directory's last change `minutes` ago.
void AgeDirectory(const std::string& path, int minutes) {
  struct timespec times[2];
  // Both access and modification times are set, in whole seconds; 10 minutes puts them 600 seconds
  // back. Flags 0 follows symbolic links.
  times[0].tv_sec = times[1].tv_sec = ::time(nullptr) - minutes * 60;
  times[0].tv_nsec = times[1].tv_nsec = 0;
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// The time column of every row: a local time in the fixed form.
void ExpectTimes(const StoreList& list, int column) {
  // Compiled once. Only the shape is checked, because the value depends on the local zone and the
  // file's times.
  static const std::regex form(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");
  for (const StoreEntry& e : list.entries)
    EXPECT_TRUE(std::regex_match(std::string(e.Field(column)), form)) << e.Field(column);
}

TEST(ScanOutboundSmsQueue, BaseAndOneSubdirectoryLevelWithStatusAndCounting) {
  test::TempDir q;
  fs::create_directories(q / "COM1-/deeper");
  test::WriteFile(q / "X.REQ", "[SMS]\nPhoneNumber=+441\nSubmitUser=alice\n");
  test::WriteFile(q / "COM1-/y.req",
                  "[ErrorDetail]\nRetryCount=3\nLastErrorInfo=CMS ERROR 38\n"
                  "[SMS]\nPhoneNumber=+442\nSubmitUser=bob\n");
  // Z.REQ lies two levels down, so it is neither listed nor counted. OTHER.TXT does not match
  // *.REQ, so it is not counted either.
  test::WriteFile(q / "COM1-/deeper/Z.REQ", "[SMS]\nPhoneNumber=+443\n");       // too deep
  test::WriteFile(q / "NOPHONE.REQ", "[SMS]\nSubmitUser=carol\n");              // counted only
  test::WriteFile(q / "OTHER.TXT", "[SMS]\nPhoneNumber=+444\n");                // not a match
  ASSERT_EQ(::mkfifo((q / "PIPE.REQ").c_str(), 0600), 0);                       // never blocks
  ASSERT_EQ(::symlink((q / "gone.txt").c_str(), (q / "GONE.REQ").c_str()), 0);  // vanished

  StoreList list;
  ScanOutboundSmsQueue(q.path(), list);
  // The 5 are X.REQ, y.req, NOPHONE.REQ, the FIFO and the dangling link; only the first two have
  // rows.
  EXPECT_EQ(list.Total, 5u);
  EXPECT_EQ(Rows(list, 6),
            (std::map<std::string, std::string>{
                {"X.REQ", "X.REQ|alice|+441|Queued"},
                {"COM1-/y.req", "y.req|bob|+442|Retry -  3 attempt(s) - CMS ERROR 38"}}));
  ExpectTimes(list, 4);
  // Queue scanners leave subdirectories in place, even ones deeper than they walk.
  EXPECT_TRUE(fs::exists(q / "COM1-/deeper"));
}

TEST(ScanOutboundSmsQueue, MissingStoreIsEmpty) {
  StoreList list;
  // Presetting Total to 9 shows that a scan resets it instead of adding to it.
  list.Total = 9;
  ScanOutboundSmsQueue("/nonexistent/vyk/store/", list);
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(list.Total, 0u);
}

TEST(RetryStatusText, Forms) {
  EXPECT_EQ(RetryStatusText(0, "ignored"), "Queued");
  // A zero count gives Queued whatever the error. An empty error drops the trailing " - " part.
  EXPECT_EQ(RetryStatusText(3, ""), "Retry -  3 attempt(s)");
  EXPECT_EQ(RetryStatusText(12, "No answer"), "Retry - 12 attempt(s) - No answer");
}

TEST(ScanOutboundMmsQueue, ControlFileGivesSenderRecipientsAndStatus) {
  test::TempDir q;
  fs::create_directories(q / "route");
  test::WriteFile(q / "A.MMS", "binary");
  // The sender keeps its "/TYPE=" suffix, while the recipient is cut at its '/'.
  test::WriteFile(q / "A.INI",
                  "[Routing]\nSenderAddress=+100/TYPE=PLMN\nRetryCount=2\nLastErrorInfo=Busy\n"
                  "[Recipients]\nRecip1=+200/TYPE=VASP:vuzovadova\n");
  // A .mms without a control file is counted but not listed, giving Total 3 with two rows.
  test::WriteFile(q / "route/b.mms", "binary");  // no control file: counted only
  test::WriteFile(q / "route/C.Mms", "binary");
  // With seven recipients, the row shows a count instead of a single address.
  std::string seven = "[Recipients]\n";
  for (int i = 1; i <= 7; ++i)
    seven += "Recip" + std::to_string(i) + "=+" + std::to_string(i) + "\n";
  test::WriteFile(q / "route/C.INI", seven);

  StoreList list;
  ScanOutboundMmsQueue(q.path(), list);
  EXPECT_EQ(list.Total, 3u);
  ASSERT_EQ(list.Count(), 2u);
  std::map<std::string, const StoreEntry*> byPath;
  for (const StoreEntry& e : list.entries) byPath[std::string(e.RelativePath())] = &e;
  ASSERT_TRUE(byPath.count("A.MMS"));
  ASSERT_TRUE(byPath.count("route/C.Mms"));
  const StoreEntry& a = *byPath["A.MMS"];
  EXPECT_EQ(a.Field(2), "+100/TYPE=PLMN");  // the sender is shown as written
  EXPECT_EQ(a.Field(3), "+200");
  EXPECT_EQ(a.Field(5), "Retry -  2 attempt(s) - Busy");
  EXPECT_EQ(byPath["route/C.Mms"]->Field(3), "7 recipients");
  EXPECT_EQ(byPath["route/C.Mms"]->Field(5), "Queued");
  ExpectTimes(list, 4);
  // The control file sits in the same directory under the same stem, with an upper-case .INI
  // extension even when the message's extension is mixed-case.
  EXPECT_EQ(ControlFilePath("/q/route/C.Mms"), "/q/route/C.INI");
}

TEST(ScanReceivedSms, StatusAndDecodedTextPerPattern) {
  test::TempDir s;
  fs::create_directories(s / "COM1-");
  // The Data value holds a backslash and an 'n', which the row shows as a real line break.
  test::WriteFile(s / "1.IN", "[SMS-IN]\nSender=+1\nPhoneNumber=+9\nData=plain\\ntext\n");
  test::WriteFile(s / "2.rec", "[SMS-IN]\nSender=+2\nData=rec\n");
  // When binary=1 is set, the hex Data is decoded according to dcs; the expected rows give the
  // results. Files named *.IN and *.rec show Queued, *.SMS files show Received, and a missing
  // PhoneNumber leaves that field empty.
  test::WriteFile(s / "COM1-/3.SMS",
                  "[SMS-IN]\nSender=+3\nbinary=1\ndcs=08\nData=041004110020D83DDE00\n");
  test::WriteFile(s / "COM1-/4.sms", "[SMS-IN]\nSender=+4\nbinary=1\ndcs=0\nData=C8329BFD06\n");
  // A file with no section is still listed, with empty fields and the status taken from its
  // extension.
  test::WriteFile(s / "5.SMS", "no section: still a row");

  StoreList list;
  ScanReceivedSms(s.path(), list);
  EXPECT_EQ(list.Total, 5u);
  EXPECT_EQ(Rows(list, 7),
            (std::map<std::string, std::string>{
                {"1.IN", "1.IN|+1|+9|Queued|plain\ntext"},
                {"2.rec", "2.rec|+2||Queued|rec"},
                {"COM1-/3.SMS", "3.SMS|+3||Received|\xD0\x90\xD0\x91 \xF0\x9F\x98\x80"},
                {"COM1-/4.sms", "4.sms|+4||Received|Hello"},
                {"5.SMS", "5.SMS|||Received|"}}));
  ExpectTimes(list, 4);
  // The *.IN files are listed before the *.REC files, those before the *.SMS files.
  EXPECT_EQ(list.entries[0].RelativePath(), "1.IN");
  EXPECT_EQ(list.entries[1].RelativePath(), "2.rec");
}

// What another member of the group can put into a store beside the real messages: a huge
// sparse file, a FIFO, a device node (a link to one without root), a link to /dev/zero
// and a hard link. Every one is counted, none is listed or blocks the scan, each is said
// once, and the real messages are all listed.
TEST(Scan, HostileFilesBesideGoodMessagesLeaveTheGoodOnesListed) {
  using Scanner = void (*)(const std::string&, StoreList&);
  // Each store kind gives its scanner, its good files with their contents, the rows expected, the
  // extension a hostile file is given, and an optional plain companion extension.
  struct Store {
    const char* kind;
    Scanner scan;
    std::map<std::string, std::string> good;  // relative path -> content
    std::vector<std::string> listed;
    std::string hostileExtension;  // of the file that is read: message, header or control
    std::string companion;         // a plain file beside each hostile one (the .MMS), or ""
  };
  const std::string sms = "[SMS]\nPhoneNumber=+1\nData=hello\n";
  const std::string control = "[Routing]\nSenderAddress=+1\n[Recipients]\nR1=+2\n";
  const std::vector<Store> stores = {
      {"outbound-sms",
       ScanOutboundSmsQueue,
       {{"A.REQ", sms}, {"COM1-/B.REQ", sms}},
       {"A.REQ", "COM1-/B.REQ"},
       ".REQ",
       ""},
      {"outbound-mms",
       ScanOutboundMmsQueue,
       {{"A.MMS", "mms"}, {"A.INI", control}, {"r/B.MMS", "mms"}, {"r/B.INI", control}},
       {"A.MMS", "r/B.MMS"},
       ".INI",
       ".MMS"},
      {"received-sms",
       ScanReceivedSms,
       {{"A.IN", sms}, {"COM1-/B.SMS", sms}},
       {"A.IN", "COM1-/B.SMS"},
       ".IN",
       ""},
      {"received-mms",
       ScanReceivedMms,
       {{"A.HDR", "From: +1\r\n"}, {"M/B.HDR", "From: +2\r\n"}},
       {"A.HDR", "M/B.HDR"},
       ".HDR",
       ""},
  };
  // Creating a character device needs root; without root, the DEV file is a symlink to /dev/null.
  const bool root = ::geteuid() == 0;
  for (const Store& store : stores) {
    SCOPED_TRACE(store.kind);
    test::TempDir dir;
    std::vector<std::string> said;
    // Every problem reported during the scan is collected. The sink is cleared right after the
    // scan so that it no longer refers to `said` once that goes out of scope.
    config::SetFileProblemSink([&](const std::string& text) { said.push_back(text); });
    for (const auto& [path, content] : store.good) {
      fs::create_directories(fs::path(dir / path).parent_path());
      test::WriteFile(dir / path, content);
    }
    // outside.txt matches no pattern, so it is not listed. The HARD file below is a second name
    // for it that does carry the scanned extension.
    const std::string outside = test::WriteFile(dir / "outside.txt", sms);
    auto plant = [&](const std::string& name) { return dir / (name + store.hostileExtension); };
    int fd = ::open(plant("HUGE").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // 64 << 30 bytes is 64 GiB. ftruncate extends the file without writing any data.
    ASSERT_EQ(::ftruncate(fd, off_t{64} << 30), 0);
    ::close(fd);
    ASSERT_EQ(::mkfifo(plant("PIPE").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", plant("ZERO").c_str()), 0);
    if (root) {
      ASSERT_EQ(::mknod(plant("DEV").c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
    } else {
      ASSERT_EQ(::symlink("/dev/null", plant("DEV").c_str()), 0);
    }
    ASSERT_EQ(::link(outside.c_str(), plant("HARD").c_str()), 0);
    const std::vector<std::string> hostile = {"HUGE", "PIPE", "ZERO", "DEV", "HARD"};
    // For MMS, the file that gets read is the .INI control file, so a plain .MMS placed beside
    // each hostile control file is what brings the scanner to it.
    if (!store.companion.empty())
      for (const std::string& h : hostile) test::WriteFile(dir / (h + store.companion), "mms");

    StoreList list;
    store.scan(dir.path(), list);
    config::SetFileProblemSink(nullptr);
    std::vector<std::string> paths;
    for (const StoreEntry& e : list.entries) paths.emplace_back(e.RelativePath());
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, store.listed);
    // Every hostile file is counted: 2 good rows plus 5 hostile files gives a Total of 7.
    EXPECT_EQ(list.Total, store.listed.size() + hostile.size());
    EXPECT_EQ(said.size(), hostile.size());
    for (const std::string& h : hostile) {
      const std::string path = plant(h);
      // Each hostile path must begin exactly one reported line, followed by a space.
      EXPECT_EQ(
          std::count_if(said.begin(), said.end(),
                        [&](const std::string& line) { return line.rfind(path + " ", 0) == 0; }),
          1)
          << path;
    }
  }
}

// old is empty and 10 minutes old, so it is removed. recent is only 2 minutes old, full holds a
// file, and outer still contains inner, so all three stay. The base stays even though it is aged.
TEST(ScanReceivedSms, StaleEmptySubdirectoriesGoTheBaseStays) {
  test::TempDir parent;
  std::string base = parent / "SMS-IN";
  fs::create_directories(base + "/old");
  fs::create_directories(base + "/recent");
  fs::create_directories(base + "/full");
  fs::create_directories(base + "/outer/inner");
  test::WriteFile(base + "/full/x.txt", "not a message");
  AgeDirectory(base + "/old", 10);
  AgeDirectory(base + "/recent", 2);
  AgeDirectory(base + "/full", 10);
  AgeDirectory(base + "/outer/inner", 10);
  AgeDirectory(base + "/outer", 10);
  AgeDirectory(base, 10);

  StoreList list;
  ScanReceivedSms(base, list);
  EXPECT_EQ(list.Total, 0u);
  EXPECT_FALSE(fs::exists(base + "/old"));
  EXPECT_TRUE(fs::exists(base + "/recent"));
  EXPECT_TRUE(fs::exists(base + "/full"));
  EXPECT_TRUE(fs::exists(base + "/outer/inner"));  // only one level is visited
  EXPECT_TRUE(fs::exists(base));

  // The queue scanners remove nothing.
  fs::create_directories(base + "/old");
  AgeDirectory(base + "/old", 10);
  // The same list is reused; the queue scan refills it, and the aged empty directory survives.
  ScanOutboundSmsQueue(base, list);
  EXPECT_TRUE(fs::exists(base + "/old"));
}

TEST(ScanReceivedSms, ListHolds5000AndCountsAll) {
  test::TempDir s;
  fs::create_directories(s / "sub");
  // Odd numbers go into sub/. The six numbers with i % 1000 == 7 (7, 1007, …, 5007) get .IN, and
  // all the rest get .SMS.
  for (int i = 0; i < 6000; ++i)
    test::WriteFile(
        s / ((i % 2 ? "sub/" : "") + std::to_string(i) + (i % 1000 == 7 ? ".IN" : ".SMS")),
        "[SMS-IN]\nSender=+" + std::to_string(i) + "\n");
  StoreList list;
  ScanReceivedSms(s.path(), list);
  EXPECT_EQ(list.Count(), 5000u);
  EXPECT_EQ(list.Total, 6000u);
  // The queued *.IN files come first, so all six are among the listed.
  int queued = 0;
  for (const StoreEntry& e : list.entries) queued += e.Field(5) == "Queued";
  // Because *.IN is walked before *.SMS, all six .IN rows fit within the 5000 listed rows even
  // though they lie in sub/.
  EXPECT_EQ(queued, 6);
  EXPECT_EQ(list.entries[0].Field(5), "Queued");
}

TEST(ScanReceivedSms, FilesVanishingDuringTheScan) {
  test::TempDir s;
  constexpr int kFiles = 3000;
  for (int i = 0; i < kFiles; ++i)
    test::WriteFile(s / (std::to_string(i) + ".IN"), "[SMS-IN]\nSender=+1\nData=x\n");
  std::atomic<bool> stop{false};
  // The remover deletes files from the highest number down while the scan runs, so files vanish
  // between being found and being read. stop lets the remover quit once the scan has ended.
  std::thread remover([&] {
    for (int i = kFiles - 1; i >= 0 && !stop; --i)
      ::unlink((s / (std::to_string(i) + ".IN")).c_str());
  });
  StoreList list;
  ScanReceivedSms(s.path(), list);
  stop = true;
  remover.join();
  // The race makes the exact counts vary, so only bounds are checked. Every listed row must still
  // hold the sender it was written with.
  EXPECT_LE(list.Count(), list.Total);
  EXPECT_LE(list.Total, static_cast<unsigned>(kFiles));
  for (const StoreEntry& e : list.entries) EXPECT_EQ(e.Field(2), "+1");
}

TEST(ScanReceivedMms, HeaderFields) {
  test::TempDir m;
  fs::create_directories(m / "M1");
  test::WriteFile(m / "M1.HDR",
                  "From: +111/TYPE=PLMN\r\nTo: +222\r\nSubject: Holiday\r\nTo: +333/TYPE=PLMN\r\n"
                  "X-VykMMS-Content-Location: M1\\a.jpg;image/jpeg\r\n");
  test::WriteFile(m / "M1/a.jpg", "jpeg");
  StoreList list;
  ScanReceivedMms(m.path(), list);
  EXPECT_EQ(list.Total, 1u);
  ASSERT_EQ(list.Count(), 1u);
  const StoreEntry& e = list.entries[0];
  EXPECT_EQ(e.RelativePath(), "M1.HDR");
  EXPECT_EQ(e.Field(2), "+111");
  EXPECT_EQ(e.Field(3), "+333");
  EXPECT_EQ(e.Field(5), "Holiday");
  ExpectTimes(list, 4);
}

TEST(FileTimeText, BirthTimeWhenKnownElseModificationTime) {
  // Only STATX_MTIME is in the mask, so the birth time is ignored at first even though its field
  // is set.
  struct statx st {};
  st.stx_mask = STATX_MTIME;
  st.stx_mtime.tv_sec = 1264606200;  // 2010-01-27 15:30:00 UTC
  st.stx_btime.tv_sec = 0;
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(FileTimeText(st), "2010-01-27 15:30:00");
  st.stx_mask |= STATX_BTIME;
  // Once the birth time is marked as known, it is used; it lies 86400 seconds, one day, earlier.
  st.stx_btime.tv_sec = 1264606200 - 86400;
  EXPECT_EQ(FileTimeText(st), "2010-01-26 15:30:00");
  // In the POSIX TZ form, "XYZ-1" means local time is UTC plus one hour, so 15:30 UTC shows as
  // 16:30.
  setenv("TZ", "XYZ-1", 1);  // one hour east of UTC: the local time is shown
  tzset();
  EXPECT_EQ(FileTimeText(st), "2010-01-26 16:30:00");
  // TZ is cleared so later tests see the default zone again.
  unsetenv("TZ");
  tzset();
}

TEST(Walker, PatternsIgnoreCaseAndPathsUseSlash) {
  EXPECT_TRUE(MatchesPattern("x.req", "*.REQ"));
  EXPECT_TRUE(MatchesPattern("X.REQ", "*.req"));
  // A pattern must match the whole name: ".bak" after .REQ fails, and "REQ" fails because it lacks
  // the ".". Each '?' takes exactly one character.
  EXPECT_FALSE(MatchesPattern("X.REQ.bak", "*.REQ"));
  EXPECT_TRUE(MatchesPattern("TEST1A2B.REQ", "TEST????.REQ"));
  EXPECT_FALSE(MatchesPattern("REQ", "*.REQ"));

  test::TempDir d;
  fs::create_directories(d / "a");
  test::WriteFile(d / "a/one.in", "");
  test::WriteFile(d / "two.IN", "");
  StoreWalker w;
  std::vector<std::string> paths;
  for (bool more = WalkFirst(w, d.path(), "*.in"); more; more = WalkNext(w))
    paths.push_back(w.relativePath);
  // Base files come before files in subdirectories. Relative paths use '/', and names keep their
  // own case.
  EXPECT_EQ(paths, (std::vector<std::string>{"two.IN", "a/one.in"}));
  EXPECT_FALSE(WalkNext(w));  // stays at the end

  // Several patterns in one walk tell which one matched.
  std::vector<std::string> matched;
  for (bool more = WalkFirst(w, d.path(), "*.REC;*.IN"); more; more = WalkNext(w))
    matched.push_back(w.fileName + ":" + std::to_string(w.matchedPattern));
  EXPECT_EQ(matched, (std::vector<std::string>{"two.IN:1", "one.in:1"}));
  // A directory that does not exist gives no first entry.
  EXPECT_FALSE(WalkFirst(w, d / "missing", "*"));
}

}  // namespace
}  // namespace vyk::store
