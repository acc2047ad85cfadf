#include "gif/GIFEncoder.h"

#include <algorithm>
#include <cmath>

#include "gif/GIFException.h"
#include "gif/GIFUtils.h"

void THashTable::Clear() { slots_.fill(0xFFFFFFFFu); }

void TGIFEncoder::Encode(TStream& stream, int bitsPerPixel, int colorCount, const uint8_t* pixels, bool interlaced,
                         int height, int width) {
  bitsPerPixel_ = std::max(bitsPerPixel, 2);
  colorCount_ = colorCount;
  initialBitsPerCode_ = bitsPerPixel_ + 1;
  WriteByte(stream, static_cast<uint8_t>(bitsPerPixel_));
  bitsPerCode_ = initialBitsPerCode_;
  maxCode_ = (1 << bitsPerCode_) - 1;
  clearCode_ = 1 << bitsPerPixel_;
  endCode_ = clearCode_ + 1;
  firstFreeCode_ = clearCode_ + 2;
  bucket_ = 0;
  bitCount_ = 0;
  pixels_ = current_ = pixels;
  width_ = width;
  height_ = height;
  interlaced_ = interlaced;
  columnsLeft_ = interlaced ? width : int64_t(width) * height;
  row_ = pass_ = 0;
  writer_ = std::make_unique<TGIFWriter>(stream);
  writer_->OnWarning = OnWarning;
  if (pixels && width > 0 && height > 0) Compress();
  EmitCode(endCode_);
  if (bitCount_ > 0) writer_->WriteByte(static_cast<uint8_t>(bucket_));
  writer_->Flush();
  writer_.reset();
  WriteByte(stream, 0);
}

void TGIFEncoder::Clear() {
  justCleared_ = true;
  EmitCode(clearCode_);
}

void TGIFEncoder::NextRow() {
  if (!interlaced_) {
    current_ = nullptr;
    return;
  }
  static constexpr int kStep[] = {8, 8, 4, 2};
  static constexpr int kStart[] = {0, 4, 2, 1};
  columnsLeft_ = width_;
  row_ += kStep[pass_];
  while (row_ >= height_) {
    if (++pass_ > 3) {
      current_ = nullptr;
      return;
    }
    row_ = kStart[pass_];
  }
  current_ = pixels_ + size_t(row_) * width_;
}

void TLZWEncoder::EmitCode(int code) { Emit(code); }

void TLZWEncoder::Clear() {
  TGIFEncoder::Clear();
  table_.Clear();
  firstFreeCode_ = clearCode_ + 2;
}

void TLZWEncoder::Compress() {
  Clear();
  int prefix = 0;
  NextPixel(prefix);
  for (int pixel; NextPixel(pixel);) {
    const uint32_t key = uint32_t(prefix) << 8 | uint32_t(pixel);
    const int code = table_.Lookup(key);
    if (code >= 0) {
      prefix = code;
      continue;
    }
    Emit(prefix);
    prefix = pixel;
    if (firstFreeCode_ > 4094) {
      Clear();
    } else {
      table_.Insert(key, firstFreeCode_++);
    }
  }
  Emit(prefix);
}

void TRLEEncoder::Clear() {
  bumpThreshold_ = initialBumpThreshold_;
  clearThreshold_ = initialClearThreshold_;
  codeCount_ = 0;
  runTableMax_ = 0;
  TGIFEncoder::Clear();
  bitsPerCode_ = initialBitsPerCode_;
}

void TRLEEncoder::EmitPlain(int code) {
  justCleared_ = false;
  EmitCode(code);
  ++codeCount_;
  if (codeCount_ == bumpThreshold_) {
    bumpThreshold_ += 1 << bitsPerCode_;
    ++bitsPerCode_;
  }
  if (codeCount_ == clearThreshold_) Clear();
}

int TRLEEncoder::TriangleCost(int count) const {
  const int triangle = maxCodes_ * (maxCodes_ + 1) / 2;
  int cost = (count / triangle) * maxCodes_;
  const int rest = count % triangle;
  if (rest > 0) {
    int m = static_cast<int>(std::sqrt(2.0 * rest));
    while (m > 0 && m * (m + 1) >= 2 * rest) --m;
    while (m * (m + 1) < 2 * rest) ++m;
    cost += m;
  }
  return cost;
}

void TRLEEncoder::RestoreClearThreshold() {
  clearThreshold_ = initialClearThreshold_;
  if (codeCount_ >= clearThreshold_) Clear();
}

void TRLEEncoder::FlushFromClear(int length) {
  clearThreshold_ = maxCodes_;
  runTablePixel_ = runPixel_;
  for (int step = 1; length > 0;) {
    if (step == 1) {
      EmitPlain(runPixel_);
      runTableMax_ = 1;
      length -= 1;
    } else if (length >= step) {
      EmitPlain(firstFreeCode_ + step - 2);
      runTableMax_ = step;
      length -= step;
    } else {
      ++runTableMax_;
      EmitPlain(length == 1 ? runPixel_ : firstFreeCode_ + length - 2);
      break;
    }
    step = codeCount_ == 0 ? 1 : step + 1;
  }
  RestoreClearThreshold();
}

void TRLEEncoder::FlushWithTable(int length) {
  int repeats = length / runTableMax_;
  int rest = length % runTableMax_;
  int extra = rest > 0 ? 1 : 0;
  if (codeCount_ + repeats + extra > maxCodes_) {
    repeats = maxCodes_ - codeCount_;
    rest = length - repeats * runTableMax_;
    extra = 1 + TriangleCost(rest);
  }
  if (1 + TriangleCost(length) < repeats + extra) {
    Clear();
    FlushFromClear(length);
    return;
  }
  clearThreshold_ = maxCodes_;
  for (int i = 0; i < repeats; ++i) EmitPlain(firstFreeCode_ + runTableMax_ - 2);
  if (rest > 0) {
    if (justCleared_)
      FlushFromClear(rest);
    else
      EmitPlain(rest == 1 ? runPixel_ : firstFreeCode_ + rest - 2);
  }
  RestoreClearThreshold();
}

void TRLEEncoder::FlushRun(int length) {
  if (length == 1) {
    EmitPlain(runPixel_);
  } else if (justCleared_) {
    FlushFromClear(length);
  } else if (runTableMax_ > 1 && runTablePixel_ == runPixel_) {
    FlushWithTable(length);
  } else if (1 + TriangleCost(length) < length) {
    Clear();
    FlushFromClear(length);
  } else {
    for (int i = 0; i < length; ++i) EmitPlain(runPixel_);
  }
}

void TRLEEncoder::Compress() {
  initialBumpThreshold_ = clearCode_ - 1;
  initialClearThreshold_ = bitsPerPixel_ <= 3 ? 9 : clearCode_ - 2;
  maxCodes_ = 4095 - firstFreeCode_;
  Clear();
  runPixel_ = -1;
  int length = 0;
  for (int pixel; NextPixel(pixel);) {
    if (length > 0 && pixel != runPixel_) {
      FlushRun(length);
      length = 0;
    }
    if (pixel == runPixel_ && length > 0) {
      ++length;
    } else {
      runPixel_ = pixel;
      length = 1;
    }
  }
  if (length > 0) FlushRun(length);
}
