#pragma once

// Asks the user for the steps that led to the error (template "VX_Request") and adds the
// answer to the report, when the options ask for it and the report is wanted: to be sent
// or logged, and not a duplicate.
void ShowRequestDialog();
