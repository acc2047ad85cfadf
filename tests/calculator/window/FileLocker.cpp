// Holds a file open, as another program may, until it is told to let go:
//   FileLocker <file> <name> [share mode]
// opens the file with the share mode (0, sharing nothing, when none is given), sets the
// event "<name>.held" and waits (two minutes at most) for the event "<name>.release".
#include <windows.h>

#include <string>

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) return 2;
  const DWORD share = argc == 4 ? std::stoul(argv[3]) : 0;
  const HANDLE file = CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  const std::string name = argv[2];
  const HANDLE held = OpenEventA(EVENT_MODIFY_STATE, FALSE, (name + ".held").c_str());
  const HANDLE release = OpenEventA(SYNCHRONIZE, FALSE, (name + ".release").c_str());
  if (held) SetEvent(held);
  if (release) WaitForSingleObject(release, 120000);
  CloseHandle(file);
  return 0;
}
