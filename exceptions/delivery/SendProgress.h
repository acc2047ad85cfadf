#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

// The delivery talks to the send-progress dialog only through window messages: the status
// text into control 100, the bar's position into control 101, and WM_USER + 1234 to close.
constexpr int SendProgressTextId = 100;
constexpr int SendProgressBarId = 101;
constexpr UINT SendProgressCloseMessage = WM_USER + 1234;

// Shows the dialog; `modal` when the delivery runs in the foreground. The handling
// installs the dialog's own procedure, which registers the window below; null: no dialog.
using TShowSendProgressProc = void (*)(bool modal);
extern TShowSendProgressProc ShowSendProgressProc;

// The dialog registers its window (null when it closes); `inlineInRaisingThread` when it
// runs modelessly on the delivering thread, whose messages are then pumped around each
// update.
void SetSendProgressWindow(HWND dialog, bool inlineInRaisingThread = false);
HWND SendProgressWindow();
bool SendProgressInline();

void ShowSendProgress(bool modal);
void SetSendProgressText(const std::string& text);
// "Message i/n: text" with text 111.
void SetSendProgressRecipientText(const std::string& text, int current, int total);
void SetSendProgressPosition(int percent);
void CloseSendProgressDialog();
// Progress of an HTTP or FTP upload: kind 0 connecting, 1 connected, 2 sending (`done` of
// `total` bytes).
void UploadProgress(int kind, int64_t total, int64_t done);
// Dispatches the delivering thread's waiting messages when the dialog runs on it.
void PumpSendDialogMessages();

// The running module's text of that number (the default when no options are set).
std::string DeliveryText(int index);
