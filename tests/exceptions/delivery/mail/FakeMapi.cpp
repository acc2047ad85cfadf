// A default mail client's Simple MAPI library for the tests: it answers MAPISendMail with
// the result named by QUILLORY_FAKE_MAPI_RESULT and writes what it was given to the file
// named by QUILLORY_FAKE_MAPI_RECORD.
#include <windows.h>
#include <mapi.h>

#include <fstream>
#include <string>

namespace {

constexpr LHANDLE FakeSession = 0x5E55;

// Read from the process environment: the test sets it after this library was loaded.
std::string Variable(const char* name) {
  char value[MAX_PATH] = {};
  return GetEnvironmentVariableA(name, value, sizeof value) ? value : "";
}

}  // namespace

extern "C" {

__declspec(dllexport) ULONG WINAPI MAPILogon(ULONG_PTR, LPSTR, LPSTR, FLAGS, ULONG, LPLHANDLE session) {
  *session = FakeSession;
  return SUCCESS_SUCCESS;
}

__declspec(dllexport) ULONG WINAPI MAPILogoff(LHANDLE session, ULONG_PTR, FLAGS, ULONG) {
  return session == FakeSession ? SUCCESS_SUCCESS : MAPI_E_INVALID_SESSION;
}

__declspec(dllexport) ULONG WINAPI MAPISendMail(LHANDLE session, ULONG_PTR, lpMapiMessage message, FLAGS flags, ULONG) {
  if (const std::string record = Variable("QUILLORY_FAKE_MAPI_RECORD"); !record.empty()) {
    std::ofstream out(record, std::ios::binary | std::ios::trunc);
    out << "session=" << (session == FakeSession) << "\nflags=" << flags << "\nsubject=" << message->lpszSubject
        << "\nnote=" << message->lpszNoteText << "\n";
    for (ULONG index = 0; index < message->nRecipCount; ++index) {
      const MapiRecipDesc& recipient = message->lpRecips[index];
      out << "to=" << recipient.ulRecipClass << "|" << recipient.lpszName << "|" << recipient.lpszAddress << "\n";
    }
    for (ULONG index = 0; index < message->nFileCount; ++index) {
      const MapiFileDesc& file = message->lpFiles[index];
      out << "file=" << file.nPosition << "|" << file.lpszPathName << "|" << file.lpszFileName << "\n";
    }
  }
  const std::string result = Variable("QUILLORY_FAKE_MAPI_RESULT");
  return result.empty() ? SUCCESS_SUCCESS : static_cast<ULONG>(std::stoul(result));
}

}  // extern "C"
