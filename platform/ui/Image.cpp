/*
 * Wraps a notifying static control that shows an icon and turns its click notification into Click.
 */
#include "ui/Image.h"

TImage::TImage(TComponent* owner, TControl* parent) : TControl(owner, parent) {
  CreateHandle("STATIC", "", WS_VISIBLE | SS_ICON | SS_NOTIFY);
}

void TImage::SetIcon(HICON icon) { SendMessageA(Handle(), STM_SETICON, reinterpret_cast<WPARAM>(icon), 0); }

void TImage::CommandNotify(WORD code) {
  if (code == STN_CLICKED) Click();
}
