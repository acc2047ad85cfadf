// Holds a file open without sharing it, as another program may, until it is told to let go:
//   FileLocker <file> <name>
// opens the file with share mode 0, sets the event "<name>.held" and waits (two minutes at
// most) for the event "<name>.release".
#include <windows.h>

#include <string>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const HANDLE file = CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  const std::string name = argv[2];
  const HANDLE held = OpenEventA(EVENT_MODIFY_STATE, FALSE, (name + ".held").c_str());
  const HANDLE release = OpenEventA(SYNCHRONIZE, FALSE, (name + ".release").c_str());
  if (held) SetEvent(held);
  if (release) WaitForSingleObject(release, 120000);
  CloseHandle(file);
  return 0;
}
