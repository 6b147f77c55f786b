/*
 * Writes stores of message files for the benchmarks. BuildReceivedStore spreads received SMS over
 * a root and three sub-directories, cycling with the index through four bodies (plain text, 7-bit
 * packed hex with and without a header, one fixed UCS-2 hex payload); BuildOutboundQueue spreads
 * .REQ files over a root and two sub-directories and gives every fifth an error section. Hex and
 * PackGsm7 turn text into the hex the 7-bit bodies carry, and Phone derives a sender number from
 * the index.
 */
#include "store_fixture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace vyk::bench {

namespace fs = std::filesystem;

namespace {

// Two uppercase digits per byte, high nibble first: 171 gives "AB".
std::string Hex(const std::vector<unsigned char>& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// Packs ASCII text (a subset of the default alphabet) into septets after `fill` bits.
std::string PackGsm7(const std::string& text, int fill) {
  // Fill bits come first, then each character's low seven bits, least significant first; 10
  // characters with no fill make 70 bits, padded to 72, so 9 bytes and 18 hex digits.
  std::vector<int> bits(fill, 0);
  for (char c : text)
    for (int i = 0; i < 7; ++i) bits.push_back((c >> i) & 1);
  while (bits.size() % 8) bits.push_back(0);
  std::vector<unsigned char> out;
  for (std::size_t i = 0; i < bits.size(); i += 8) {
    unsigned char o = 0;
    for (int j = 0; j < 8; ++j) o |= static_cast<unsigned char>(bits[i + j] << j);
    out.push_back(o);
  }
  return Hex(out);
}

void Write(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// i=1 gives "+447910007919".
std::string Phone(int i) { return "+4479" + std::to_string(10000000 + (i * 7919) % 89999999); }

}  // namespace

// Sub-directory and body form both follow i % 4, so each directory holds one form, while the
// extension follows i % 8; i=5 becomes COM1-/00000005.REC with a 7-bit body.
void BuildReceivedStore(const std::string& base, int files) {
  const char* subs[] = {"", "COM1-/", "COM2-/", "usb-Modem_1-if00-port0/"};
  for (const char* s : subs) fs::create_directories(base + s);
  const char* exts[] = {".SMS", ".SMS", ".SMS", ".IN", ".SMS", ".REC", ".SMS", ".SMS"};
  std::string ucs2 =
      "041F04400438043204350442002C0020043A0430043A00200434043504400430003F0020D83DDE00";
  for (int i = 0; i < files; ++i) {
    std::string body = "[SMS-IN]\r\nSender=" + Phone(i) + "\r\nPhoneNumber=+447000000001\r\n";
    std::string text = "Meeting moved to room " + std::to_string(i % 97) + ", see you at 10 then";
    switch (i % 4) {
      case 0: body += "Data=" + text + "\\nRegards\r\n"; break;
      case 1: body += "binary=1\r\ndcs=00\r\nData=" + PackGsm7(text, 0) + "\r\n"; break;
      case 2:
        body += "binary=1\r\ndcs=00\r\nudh=050003" + Hex({static_cast<unsigned char>(i), 2, 1}) +
                "\r\nData=" + PackGsm7(text, 1) + "\r\n";
        break;
      case 3: body += "binary=1\r\ndcs=08\r\nData=" + ucs2 + "\r\n"; break;
    }
    body += "ModemName=COM1:\r\nReceiptRequested=No\r\n";
    char name[64];
    std::snprintf(name, sizeof name, "%s%08d%s", subs[i % 4], i, exts[i % 8]);
    Write(base + name, body);
  }
}

void BuildOutboundQueue(const std::string& base, int files) {
  const char* subs[] = {"", "COM1-/", "COM2-/"};
  for (const char* s : subs) fs::create_directories(base + s);
  for (int i = 0; i < files; ++i) {
    std::string body = "[SMS]\nPhoneNumber=" + Phone(i) + "\nSubmitUser=user" +
                       std::to_string(i % 50) + "\nData=Your code is " + std::to_string(i) +
                       "\nSubmittedBy=web 10.0.0." + std::to_string(i % 250) + "\n";
    // Every fifth file is in retry; i=10 gets RetryCount 2 (10 % 9 + 1).
    if (i % 5 == 0)
      body += "[ErrorDetail]\nRetryCount=" + std::to_string(i % 9 + 1) +
              "\nLastRetryTime=20100127153000\nLastErrorInfo=+CMS ERROR: 38\n";
    char name[64];
    std::snprintf(name, sizeof name, "%s%08d.REQ", subs[i % 3], i);
    Write(base + name, body);
  }
}

}  // namespace vyk::bench
