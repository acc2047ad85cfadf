#pragma once

// Shows the dialog that DialogKind names (message box, classic or detailed dialog), on the
// calling thread. The handling procedure calls it with beep true, then again with false
// while DialogKind stays non-zero. When the user asks to terminate or restart and a
// handler of that action vetoes it, the same dialog shows again.
void ShowExceptionDialog(bool beep);

// The plain message box with the exception message: task-modal, top-most, error icon.
void ShowExceptionMessageBox();
