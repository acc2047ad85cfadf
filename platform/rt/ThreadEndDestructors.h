#pragma once

// The destructors of thread_local objects run as their thread ends, inside the loader's
// end notifications and under its lock (the main thread's, when exit runs). Every
// program's link wraps their registration (see the quillory_runtime link target), so that
// each runs from a frame of the run-time: an exception no handler takes in one of them,
// once reported, ends that destructor only (ReturnFromThreadEndDestructor), and the
// thread's end goes on with the next one.

// The calling thread runs a thread_local object's destructor.
bool InThreadEndDestructor();
// Leaves the running destructor for the frame that called it, which ends the handling of
// the exception std::terminate's caller began; the frames between are left without
// clean-up.
[[noreturn]] void ReturnFromThreadEndDestructor();
