/*
 * Keeps a tab control's tabs and its sheets in step: tab i and pages_[i] are one page, and
 * ShowSelected shows the selected tab's sheet and hides the others after every selection change.
 */
#include "ui/PageControl.h"

#include <algorithm>

TPageControl::TPageControl(TComponent* owner, TControl* parent) : TControl(owner, parent) {
  CreateHandle(WC_TABCONTROLA, "", WS_VISIBLE | WS_TABSTOP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | TCS_HOTTRACK,
               WS_EX_CONTROLPARENT);
}

RECT TPageControl::AlignRect() const {
  RECT r;
  GetClientRect(Handle(), &r);
  // TCM_ADJUSTRECT with FALSE shrinks the client rectangle to the display area beside the tabs,
  // where sheets are aligned.
  SendMessageA(Handle(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
  return r;
}

TTabSheet* TPageControl::ActivePage() const {
  int index = static_cast<int>(SendMessageA(Handle(), TCM_GETCURSEL, 0, 0));
  // With no tab selected TCM_GETCURSEL gives -1, and this returns null.
  return index >= 0 && index < PageCount() ? pages_[index] : nullptr;
}

void TPageControl::SetActivePage(TTabSheet* page) {
  auto found = std::find(pages_.begin(), pages_.end(), page);
  if (found == pages_.end()) return;
  SendMessageA(Handle(), TCM_SETCURSEL, found - pages_.begin(), 0);
  ShowSelected();
}

void TPageControl::SetImages(HIMAGELIST images) {
  SendMessageA(Handle(), TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
  for (int i = 0; i < PageCount(); ++i) {
    TCITEMA item{};
    item.mask = TCIF_IMAGE;
    item.iImage = i;
    SendMessageA(Handle(), TCM_SETITEMA, i, reinterpret_cast<LPARAM>(&item));
  }
  // Images can change the tab row's height, so sheets are realigned to the new display area.
  Realign();
}

void TPageControl::ShowSelected() {
  TTabSheet* active = ActivePage();
  Realign();
  for (TTabSheet* page : pages_)
    if (page != active) ShowWindow(page->Handle(), SW_HIDE);
  if (active) {
    ShowWindow(active->Handle(), SW_SHOW);
    SetWindowPos(active->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  }
}

LRESULT TPageControl::Notify(NMHDR* header) {
  if (header->code == TCN_SELCHANGE) {
    ShowSelected();
    if (OnChange) OnChange(this);
  }
  return 0;
}

TTabSheet::TTabSheet(TComponent* owner, TPageControl* pageControl, const std::string& caption)
    : TControl(owner, pageControl) {
  CreateHandle(ContainerWindowClass(), caption, WS_CLIPSIBLINGS | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT);
  TCITEMA item{};
  item.mask = TCIF_TEXT | TCIF_IMAGE;
  item.pszText = const_cast<char*>(caption.c_str());
  item.iImage = -1;
  // Inserting at index PageCount before appending to pages_ keeps tab i and pages_[i] the same
  // page.
  SendMessageA(pageControl->Handle(), TCM_INSERTITEMA, pageControl->PageCount(), reinterpret_cast<LPARAM>(&item));
  pageControl->pages_.push_back(this);
  SetAlign(alClient);
  // ShowSelected leaves the new sheet hidden unless its tab is the selected one.
  pageControl->ShowSelected();
}

int TTabSheet::PageIndex() const {
  auto* pageControl = static_cast<TPageControl*>(Parent());
  auto found = std::find(pageControl->pages_.begin(), pageControl->pages_.end(), this);
  return static_cast<int>(found - pageControl->pages_.begin());
}
