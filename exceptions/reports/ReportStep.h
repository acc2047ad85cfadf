#pragma once

// The handling's current step number while the report is composed: when composing fails,
// the handling's internal-failure report names the last number set. Numbers in the order
// they are set:
//   7021            entry, the report texts cleared
//   7022            before the general part
//   702200          the general part begins (header line, block builder)
//   702201..702247  before each of the 47 items, in report order, shown or not
//   702248          the blocks aligned and joined
//   7023            the assembler and CPU sections
//   7027..7040      through the call-stack table (CallStackSection.cpp); the modules and
//                   processes tables and the final join run under 7040
class TReportStep {
 public:
  explicit TReportStep(int* current = nullptr) : current_(current) {}
  void Enter(int step) const {
    if (current_) *current_ = step;
  }

 private:
  int* current_;
};

constexpr int kStepGeneralPart = 702200;
constexpr int kStepGeneralJoined = 702248;
