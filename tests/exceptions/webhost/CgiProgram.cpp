// A CGI program carrying the web hosts' part of the component, for the real-server test:
// its request fails with an exception whose message carries markup, and the error page
// goes to the server on standard output.
#include <memory>

#include "options/VeltrixModuleOptions.h"
#include "rt/Exception.h"
#include "webhost/HtmlErrorPage.h"
#include "webhost/WebErrorPage.h"

int main() {
  const auto options = TVeltrixModuleOptions::Create("", false);
  try {
    throw Exception("Disk <b>full</b> & \"gone\"");
  } catch (const Exception& error) {
    return WriteWebErrorPage(BuildHtmlErrorPage(*options, "Exception: " + error.Message(), true)) ? 0 : 1;
  }
}
