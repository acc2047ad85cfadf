/*
 * Shared helpers for the calculator windows. They show warning and typed message boxes, read a
 * number from a spin field, and keep each window's bounds in the current user's registry between
 * runs. Every box is top-most and system-modal. Positions are stored under a key built from the
 * window caption, so saving and loading must see the same caption. Loading a stored position also
 * pulls the window onto a monitor's work area.
 */
#include "CommonHelpers.h"

#include <windows.h>

#include <algorithm>

#include "DebugAgent.h"
#include "io/Registry.h"
#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/SpinEdit.h"

namespace {
const char* const kSender = "CommUnit";
constexpr UINT kBoxFlags = MB_OK | MB_TOPMOST | MB_SYSTEMMODAL;

struct MessageKind {
  const char* caption;
  UINT icon;
};

MessageKind KindOf(int kind) {
  switch (kind) {
    // Exclamation and Warning differ only in caption, as do Stop, Error and Stop Now, which share
    // the stop icon.
    case 1: return {"Exclamation", MB_ICONEXCLAMATION};
    case 2: return {"Warning", MB_ICONEXCLAMATION};
    case 4: return {"Question", MB_ICONQUESTION};
    case 5: return {"Stop", MB_ICONSTOP};
    case 6: return {"Error", MB_ICONSTOP};
    case 7: return {"Stop Now", MB_ICONSTOP};
    default: return {"Information", MB_ICONINFORMATION};
  }
}
}  // namespace

void CommShowException(const std::exception& e, const std::string& title, const std::string& hint,
                       std::string& text, bool show) {
  // The hint block is added only for a non-empty hint. The diagnostic is sent and text is set
  // whether or not the box is shown.
  std::string message = title + "\r\n" + "Reason: " + e.what();
  if (!hint.empty())
    message += "\r\n\r\n" + hint + "\r\n\r\n" + "Please take corrective actions and try again! ";
  SendDebugAgentMessage("Comm", DebugAgentLevel, "CommShowException: " + message);
  if (show) Application->MessageBox(message, "Warning", kBoxFlags | MB_ICONEXCLAMATION);
  // With show set, text is assigned only after the user dismisses the box.
  text = message;
}

void ShowTypedMessage(int kind, const std::string& text) {
  MessageKind box = KindOf(kind);
  Application->MessageBox(text, box.caption, kBoxFlags | box.icon);
}

bool ReadNumberField(TSpinEdit& field, const std::string& name, int32_t& value) {
  if (field.TryValue(value)) return true;
  // Equal minimum and maximum mark an unlimited field, so the warning gives the full int32 range;
  // with both 0 it reads "from -2147483648 to 2147483647".
  const bool limited = field.MinValue() != field.MaxValue();
  const int32_t low = limited ? field.MinValue() : INT32_MIN, high = limited ? field.MaxValue() : INT32_MAX;
  ShowTypedMessage(2, "\"" + field.Text() + "\" in " + name + " is not a number that can be used.\r" +
                          "Please enter a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                          ", without separators.");
  // Focus goes back to the field so the user can correct it at once.
  field.SetFocus();
  return false;
}

std::string FormPositionKey(const TForm& form) {
  // The caption is part of the key, so a window whose caption changes reads and writes a different
  // stored position.
  return "Software\\Zorvane\\Quillory\\2.0\\Quillory\\" + form.Caption() + "\\Position";
}

// A minimized or maximized window keeps its normal bounds, so that the next start
// does not open it off the screen.
void SaveFormPosition(TForm& form) {
  try {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(form.Handle(), &placement);
    RECT bounds = placement.rcNormalPosition;
    if (!IsIconic(form.Handle()) && !IsZoomed(form.Handle()))
      bounds = {form.Left(), form.Top(), form.Left() + form.Width(), form.Top() + form.Height()};
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    // With true, OpenKey creates a missing key. This failure, like any failed write, is caught
    // below and only reported as a diagnostic.
    if (!registry.OpenKey(FormPositionKey(form), true)) throw ERegistryException("Cannot create the key");
    registry.WriteInteger("Height", bounds.bottom - bounds.top);
    registry.WriteInteger("Left", bounds.left);
    registry.WriteInteger("Top", bounds.top);
    registry.WriteInteger("Width", bounds.right - bounds.left);
  } catch (...) {
    SendDebugAgentMessage(kSender, DebugAgentLevel, "Failed to write Registry about FormPosition.");
  }
}

namespace {
// A stored place off the screens (a monitor since unplugged, another resolution) moves onto
// the work area of the nearest monitor, and a size larger than that area shrinks to it.
void KeepOnWorkArea(TForm& form) {
  const RECT bounds{form.Left(), form.Top(), form.Left() + form.Width(), form.Top() + form.Height()};
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  // If the monitor information cannot be read, the form stays where it is.
  if (!GetMonitorInfoA(MonitorFromRect(&bounds, MONITOR_DEFAULTTONEAREST), &monitor)) return;
  const RECT& work = monitor.rcWork;
  const int width = std::min(form.Width(), static_cast<int>(work.right - work.left));
  const int height = std::min(form.Height(), static_cast<int>(work.bottom - work.top));
  // Example: a 600-wide form at left 1800 on a work area from 0 to 1920 moves to left 1320. The
  // width limit above keeps right - width from falling below left, as std::clamp needs.
  form.SetBounds(std::clamp(form.Left(), static_cast<int>(work.left), static_cast<int>(work.right) - width),
                 std::clamp(form.Top(), static_cast<int>(work.top), static_cast<int>(work.bottom) - height), width,
                 height);
}
}  // namespace

bool LoadFormPosition(TForm& form) {
  bool loaded = false;
  try {
    TRegistry registry(KEY_READ);
    registry.SetRootKey(HKEY_CURRENT_USER);
    // Read-only access opens the key without creating it.
    if (!registry.OpenKey(FormPositionKey(form), false)) {
      form.Position = poScreenCenter;
      return false;
    }
    // The four values are applied one at a time. If a read raises, the values already applied
    // stay, and the catch below only reports the failure.
    form.SetHeight(registry.ReadInteger("Height"));
    form.SetBounds(registry.ReadInteger("Left"), form.Top(), form.Width(), form.Height());
    form.SetBounds(form.Left(), registry.ReadInteger("Top"), form.Width(), form.Height());
    form.SetWidth(registry.ReadInteger("Width"));
    loaded = true;
  } catch (...) {
    SendDebugAgentMessage(kSender, DebugAgentLevel, "Failed to get FormPosition information from Registry.");
  }
  // Runs after both a full and a failed read, but not when no key exists, so a partly applied
  // position is still pulled onto a screen.
  KeepOnWorkArea(form);
  return loaded;
}
