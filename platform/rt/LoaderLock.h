#pragma once

// The calling thread holds the loader's lock: it runs a library's start-up or shut-down,
// or a thread's start or end notifications (DllMain, TLS callbacks, thread_local
// destructors). A thread it starts cannot begin to run until it lets go, and a thread
// that ends while it holds the lock keeps it for good: the process can then never end.
bool LoaderLockHeldByCallingThread();

// Leaves the loader's notification that the calling thread runs (a library's DllMain or a
// TLS callback) by an exception that the loader's own guard around each notification
// takes: the loader then goes on, and lets go of its lock, as after a notification that
// failed. The frames between are left without clean-up. Only for a thread that holds the
// loader's lock.
[[noreturn]] void LeaveLoaderNotification();
