// The program registered for "mailto:" links in the tests: writes its command line to the
// file named by QUILLORY_FAKE_MAILTO_RECORD and ends.
#include <windows.h>

#include <fstream>
#include <string>

int main() {
  char record[MAX_PATH] = {};
  if (GetEnvironmentVariableA("QUILLORY_FAKE_MAILTO_RECORD", record, sizeof record))
    std::ofstream(record, std::ios::binary | std::ios::trunc) << GetCommandLineA();
  return 0;
}
