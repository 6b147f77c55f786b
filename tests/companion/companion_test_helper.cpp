// Second process for the companion tests (a test program, not part of the Console):
//   companion_test_helper dirs                  prints the three base directories, one a line
//   companion_test_helper add-users PREFIX N    adds users PREFIX0000.. through its own handle
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "companion/vykaccounts.h"

namespace {

int PrintDirectories() {
  char buf[VYK_PATH_BUFFER];
  GetProgramDataDirectory(buf);
  std::printf("%s\n", buf);
  GetPrivateDataDirectory(buf);
  std::printf("%s\n", buf);
  GetRealProgramDirectory(buf);
  std::printf("%s\n", buf);
  return 0;
}

int AddUsers(const char* prefix, int count) {
  uint32_t handle = 0;
  if (!SMSOpenUserFile(&handle, VYK_GENERIC_READ | VYK_GENERIC_WRITE)) return 2;
  for (int i = 0; i < count; ++i) {
    UserRecord r{};
    std::snprintf(r.UserName, sizeof r.UserName, "%s%04d", prefix, i);
    std::snprintf(r.FullName, sizeof r.FullName, "written by process %d", i);
    r.WebMenuOption = 0xB2;
    if (!SMSAddUser(handle, &r)) {
      std::printf("add %d failed\n", i);
      return 3;
    }
  }
  SMSCloseUserFile(handle);
  std::printf("added %d\n", count);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "dirs") == 0) return PrintDirectories();
  if (argc == 4 && std::strcmp(argv[1], "add-users") == 0)
    return AddUsers(argv[2], std::atoi(argv[3]));
  std::fprintf(stderr, "usage: %s dirs | add-users PREFIX COUNT\n", argv[0]);
  return 1;
}
