#!/usr/bin/env python3
"""Holds a key of the X server's keyboard down for a time and lets it go, as a hand does:
the server repeats it as it repeats a real keyboard's keys, and Wine passes the repeats
on with their repeat flag. Arguments: the key's X name (Return) and the milliseconds."""
import ctypes
import sys
import time

x11 = ctypes.CDLL("libX11.so.6")
xtest = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
xtest.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

display = x11.XOpenDisplay(None)
if not display:
    sys.exit("no X display")
key = x11.XKeysymToKeycode(display, x11.XStringToKeysym(sys.argv[1].encode()))
xtest.XTestFakeKeyEvent(display, key, True, 0)
x11.XFlush(display)
time.sleep(int(sys.argv[2]) / 1000)
xtest.XTestFakeKeyEvent(display, key, False, 0)
x11.XFlush(display)
x11.XCloseDisplay(display)
