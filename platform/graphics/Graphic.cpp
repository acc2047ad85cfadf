/*
 * Holds the behaviour that all TGraphic classes share: it passes progress and change notices to
 * their optional handlers, and it compares two pictures.
 */
#include "graphics/Graphic.h"

#include "io/MemoryStream.h"

void TGraphic::Progress(TGraphic& sender, TProgressStage stage, uint8_t percentDone, bool redrawNow,
                        const TRect& rect, const std::string& message) {
  if (OnProgress) OnProgress(sender, stage, percentDone, redrawNow, rect, message);
}

void TGraphic::Changed() {
  if (OnChange) OnChange(*this);
}

bool TGraphic::Equals(TGraphic& other) {
  if (&other == this) return true;
  if (other.ClassName() != ClassName()) return false;
  if (Empty() || other.Empty()) return Empty() && other.Empty();
  // Two non-empty pictures of one class compare by the bytes each writes through SaveToStream.
  TMemoryStream mine, theirs;
  SaveToStream(mine);
  other.SaveToStream(theirs);
  return mine.Bytes() == theirs.Bytes();
}
