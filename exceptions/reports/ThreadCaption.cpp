/*
 * Builds the caption line above a call stack or a leaked block from localised option texts and the
 * registry's thread info; leak entries take a separate form.
 */
#include "reports/ThreadCaption.h"

#include "capture/VeltrixStackList.h"
#include "options/VeltrixModuleOptions.h"
#include "rt/Format.h"

namespace {

std::string LeakCaption(const TVeltrixStackEntry& entry, bool marking, const TVeltrixModuleOptions& options) {
  // The block type "Data" is shown as the localised word of text 106; other types appear as they
  // are.
  const std::string type = entry.LeakBlockType == "Data" ? options.GetExpandedText(106) : entry.LeakBlockType;
  return std::string(marking ? "+" : "") +
         Format("%s: %s=%s; %s=%d; %s=%d",
                {options.GetExpandedText(105), options.GetExpandedText(107), type, options.GetExpandedText(108),
                 entry.LeakSize, options.GetExpandedText(109), entry.LeakCount});
}

std::string ThreadKind(const TVeltrixStackEntry& entry, bool marking, const TVeltrixModuleOptions& options) {
  // A thread that is not running gets text 101 even if it holds the error line.
  if (!entry.RunningThreadFlag) return options.GetExpandedText(101) + ": ";
  if (entry.ErrorLineFlag) return std::string(marking ? "*" : "") + options.GetExpandedText(99) + ": ";
  return options.GetExpandedText(100) + ": ";
}

}  // namespace

std::string ThreadCaptionText(const TVeltrixStackEntry& entry, bool marking, const TVeltrixModuleOptions& options,
                              const TThreadCaptionInfo& thread) {
  if (entry.LeakEntryFlag) return LeakCaption(entry, marking, options);
  std::string caption = ThreadKind(entry, marking, options) +
                        Format("%s=%d; %s=%s", {options.GetExpandedText(102), entry.ThreadID,
                                                options.GetExpandedText(103), thread.PriorityText});
  if (marking || !thread.ClassName.empty())
    caption += Format("; %s=%s", {options.GetExpandedText(104), thread.ClassName});
  // The main thread adds text 98 in square brackets at the end.
  if (thread.MainThread) caption += "; [" + options.GetExpandedText(98) + "]";
  return caption;
}
