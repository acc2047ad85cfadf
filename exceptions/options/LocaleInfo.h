#pragma once

// Local time minus universal time, in whole hours (rounded).
int GetUtcOffsetHours();
// The same in minutes, for zones half or quarter of an hour off the hour.
int GetUtcOffsetMinutes();

// The GDI character set of the system's default ANSI code page; 0 when it cannot be
// translated.
unsigned GetDefaultCharset();
