/*
 * Provides CreateHalftoneScreenPalette, which here always raises EInvalidGraphicOperation.
 */
#include "gif/ColorQuantizer.h"
#include "rt/StandardErrors.h"

TLogPalette CreateHalftoneScreenPalette() { throw EInvalidGraphicOperation("No halftone palette on this platform"); }
