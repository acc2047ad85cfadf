#pragma once
#include <string>

class TVeltrixModuleOptions;

// The page a web-server program sends in place of a dialog: the options' HTML template
// with the escaped report where "<%HTML_TAG%>" stands, a title when the template has
// none, and an identification comment at the end.

// The last page's comment, "<!-- Veltrix ID: XXXXXXXX -->" with a random number.
extern std::string HtmlPageId;

// Everything taken from the report or the exception (the report text, and the title,
// whose text may name the exception message) is escaped: no markup reaches the page.
std::string BuildHtmlErrorPage(const TVeltrixModuleOptions& options, const std::string& reportText, bool withOkButton);
