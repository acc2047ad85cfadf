#pragma once
#include "gif/GIFPainter.h"

// Creates an asynchronous painter: it runs on a thread of the class library, created
// suspended with the picture's thread priority, synchronises every drawing step with the
// main thread, waits for frame delays on an event that StopPainting signals, and frees
// itself when it ends. An exception that ended it goes to the picture's warning handler.
TGIFPainter* CreateAsyncPainter(TGIFImage& image, uint16_t options, const TRect& rect, TCanvas& canvas,
                                TGIFPainter** slot);
