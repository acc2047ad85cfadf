#pragma once
#include <string>
#include <vector>

#include "ui/Control.h"

class TTabSheet;

// Tab pages on the platform's tab control: one tab sheet shows at a time.
class TPageControl : public TControl {
 public:
  TPageControl(TComponent* owner, TControl* parent);

  int PageCount() const { return static_cast<int>(pages_.size()); }
  TTabSheet* Pages(int index) const { return pages_.at(index); }
  TTabSheet* ActivePage() const;
  void SetActivePage(TTabSheet* page);
  // Images shown on the tabs, one per page in page order.
  void SetImages(HIMAGELIST images);
  TNotifyEvent OnChange;

 protected:
  LRESULT Notify(NMHDR* header) override;
  RECT AlignRect() const override;

 private:
  friend class TTabSheet;
  void ShowSelected();
  std::vector<TTabSheet*> pages_;
};

// One page of a page control, holding the page's controls.
class TTabSheet : public TControl {
 public:
  TTabSheet(TComponent* owner, TPageControl* pageControl, const std::string& caption);
  int PageIndex() const;
};
