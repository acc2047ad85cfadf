// The program registered for "mailto:" links in the tests: writes its command line to the
// file named by QUILLORY_FAKE_MAILTO_RECORD and ends. A windows program, like a mail
// program: a console program would get a console window that takes the focus from the
// window tests running meanwhile.
#include <windows.h>

#include <fstream>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  char record[MAX_PATH] = {};
  if (GetEnvironmentVariableA("QUILLORY_FAKE_MAILTO_RECORD", record, sizeof record))
    std::ofstream(record, std::ios::binary | std::ios::trunc) << GetCommandLineA();
  return 0;
}
