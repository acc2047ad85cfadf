#include <windows.h>
#include <mmsystem.h>
// The framework's method below, not the system's ANSI function of that name.
#undef RegisterClipboardFormat

#include "gif/GIFCompositor.h"
#include "gif/GIFImage.h"
#include "gif/GIFPainterThread.h"
#include "graphics/GraphicFormats.h"

namespace {

// Runs the messages waiting for the thread; false when one was the quit message, which is
// posted again for the caller's loop.
bool DispatchWaitingMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return false;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return true;
}

}  // namespace

void RegisterGIFImageFormat() {
  const auto create = [] { return std::make_unique<TGIFImage>(); };
  TGraphicFormats::RegisterFileFormat("GIF", "GIF Image", "TGIFImage", create);
  TGIFImage::ClipboardFormat = RegisterClipboardFormatA("GIF Image");
  TGraphicFormats::RegisterClipboardFormat(TGIFImage::ClipboardFormat, "TGIFImage", create);
  HDC screen = GetDC(nullptr);
  TGIFImage::PaletteDisplay = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES) <= 8;
  ReleaseDC(nullptr, screen);
  TGIFCompositor::WindowColor = GetSysColor(COLOR_WINDOW);
  TGIFPainter::Clock = [] { return static_cast<uint32_t>(timeGetTime()); };
  TGIFPainter::DispatchMessages = DispatchWaitingMessages;
  TGIFPainter::CreateAsync = CreateAsyncPainter;
}

void UnregisterGIFImageFormat() {
  TGraphicFormats::UnregisterGraphicClass("TGIFImage");
  TGIFPainter::CreateAsync = nullptr;
}
