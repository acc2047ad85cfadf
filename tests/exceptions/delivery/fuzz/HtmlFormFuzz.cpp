// Fuzz target for the form reader of the bug-tracker clients (libFuzzer): any page must be
// read within its bytes and end.
#include <cstdint>
#include <string_view>

#include "delivery/HtmlForm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view page(reinterpret_cast<const char*>(data), size);
  const THtmlForm form(page);
  for (const char* name : {"summary", "status", "description", "a"}) {
    form.InputValue(name);
    form.TextareaText(name);
    form.SelectedValue(name);
    form.OptionValueByText(name, "Quillory");
  }
  ExtractAfter(page, "bug_id=", 2);
  return 0;
}
