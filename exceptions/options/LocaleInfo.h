#pragma once

// Local time minus universal time, in whole hours (rounded).
int GetUtcOffsetHours();

// The GDI character set of the system's default ANSI code page; 0 when it cannot be
// translated.
unsigned GetDefaultCharset();
