#include "graphics/Graphic.h"

void TGraphic::Progress(TGraphic& sender, TProgressStage stage, uint8_t percentDone, bool redrawNow,
                        const TRect& rect, const std::string& message) {
  if (OnProgress) OnProgress(sender, stage, percentDone, redrawNow, rect, message);
}

void TGraphic::Changed() {
  if (OnChange) OnChange(*this);
}
