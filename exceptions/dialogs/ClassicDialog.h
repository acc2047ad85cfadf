#pragma once

// The compact dialog that asks the user to send the error report (template "VX_MS_Dialog"),
// shown modally. Sets DialogKind (0 when done, 3 when the user asks for the details),
// SendChosen and TerminateChosen; adds the user's description to the report once.
void ShowClassicDialog();

// Forgets the description added to the report: called once per exception, before its
// first dialog.
void ResetClassicDescription();
