#pragma once

// The detailed dialog (template "VX_Dialog"), shown modally: compact (icon, message,
// buttons) or detailed (resizable, with the report's pages). Sets DialogKind,
// TerminateChosen, SendChosen, ScreenshotChosen and ClipboardChosen; keeps its geometry
// in "Veltrix.ini".
void ShowDetailedDialog();
