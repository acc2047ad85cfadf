"""One small fake per bug tracker: the pages, form fields and markers the tracker clients
read, with 302 redirects after posts (and the cookie of a log-in). Each keeps its bugs in memory and writes them to
tracker-<name>.txt (one line per bug) after every change."""
import email
import email.policy
import html
import os
import urllib.parse
from http.server import BaseHTTPRequestHandler


class Bug:
    def __init__(self, number, summary, status="10", description="", attachment=b"", handler=""):
        self.number, self.summary, self.status = number, summary, status
        self.description, self.attachment, self.handler = description, attachment, handler


class FakeTracker(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    name = "tracker"
    capture = "."
    bugs = None  # set per class

    def log_message(self, *args):
        pass

    def save(self):
        with open(os.path.join(self.capture, f"tracker-{self.name}.txt"), "w", encoding="latin-1") as out:
            for bug in self.bugs.values():
                out.write(f"{bug.number}|{bug.summary}|{bug.status}|{bug.description}|{len(bug.attachment)}|{bug.handler}\n")

    def form(self):
        query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query, keep_blank_values=True)
        fields = {key: values[0] for key, values in query.items()}
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        if self.headers.get_content_type() == "multipart/form-data":
            head = f"Content-Type: {self.headers['Content-Type']}\r\n\r\n".encode()
            for part in email.message_from_bytes(head + body, policy=email.policy.HTTP).iter_parts():
                key = part.get_param("name", header="content-disposition")
                payload = part.get_payload(decode=True)
                fields[key] = payload if part.get_filename() is not None else payload.decode("latin-1")
        elif body:
            for key, values in urllib.parse.parse_qs(body.decode("latin-1"), keep_blank_values=True, encoding="latin-1").items():
                fields[key] = values[0]
        return fields

    def page(self, text, code=200):
        data = f"<html><body>{text}</body></html>".encode("latin-1")
        self.send_response(code)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def redirect(self, target, cookie=None):
        self.send_response(302)
        self.send_header("Location", target)
        if cookie:
            self.send_header("Set-Cookie", cookie)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_GET(self):
        parts = urllib.parse.urlsplit(self.path)
        self.route(parts.path.rsplit("/", 1)[-1], self.form())

    def wrong_fields(self, form, expected):
        """Answers 400 naming the first field that does not hold its expected value."""
        for key, value in expected.items():
            if form.get(key) != value:
                self.page(f"bad field {key}: {form.get(key)!r}", 400)
                return True
        return False

    do_POST = do_GET

    @classmethod
    def matching(cls, text):
        return [bug for bug in cls.bugs.values() if text in bug.summary]


def options(name, choices, selected=None):
    items = "".join(f'<option value="{value}"{" selected" if value == selected else ""}>{html.escape(label)}</option>'
                    for value, label in choices)
    return f'<select name="{name}">{items}</select>'


PEOPLE = [("0", ""), ("3", "Ann Lee"), ("5", "Bob")]


class FakeMantis(FakeTracker):
    name = "mantis"
    bugs = {7: Bug(7, "[v2.0.0 - 9999]: EOverflow (9999)"), 8: Bug(8, "[v2.0.0 - 3]: EClosed (C105)", status="80")}

    def route(self, page, f):
        if page == "login.php":
            ok = f.get("username") == "reporter" and f.get("password") == "tracker pass"
            return self.redirect("login_select_proj_page.php" if ok else "login_page.php")
        if page == "login_select_proj_page.php":
            return self.page(options("project_id", [("1", "Quillory"), ("2", "Other")]))
        if page == "set_project.php":
            return self.redirect("my_view_page.php?project=" + f.get("project_id", ""))
        if page == "my_view_page.php":
            chosen = "Quillory" if "project=1" in self.path else "none"
            return self.page(f'<option value="1" selected>{chosen}</option>')
        if page == "view_all_set.php":
            return self.redirect("view_all_bug_page.php?search=" + urllib.parse.quote(f.get("search", "")))
        if page == "view_all_bug_page.php":
            links = "".join(f'<a href="bug_update_page.php?bug_id={b.number}">{b.number}</a>' for b in self.matching(f["search"]))
            return self.page(f'<input type="submit" name="reset_query_button" value="Reset">{links}')
        if page == "bug_report_advanced_page.php":
            return self.page('<form><input type="hidden" name="m_id" value="0"><input name="project_id" value="1" type="hidden">'
                             + options("handler_id", PEOPLE) + options("category", [("1", "General")], "1")
                             + options("severity", [("50", "minor"), ("70", "crash")], "70")
                             + options("priority", [("30", "normal")], "30")
                             + '<input name="platform" value=""><input name="file" type="file"></form>')
        if page == "bug_report.php":
            if self.wrong_fields(f, {"m_id": "0", "project_id": "1", "handler_id": "3", "category": "1",
                                     "reproducibility": "10", "severity": "70", "priority": "30",
                                     "steps_to_reproduce": "", "additional_info": "", "view_state": "10"}):
                return None
            number = max(self.bugs) + 1
            self.bugs[number] = Bug(number, f["summary"], description=f["description"],
                                    attachment=f.get("file", b""), handler=f.get("handler_id", ""))
            self.save()
            return self.page(f'Done: <a href="view.php?id={number}">{number}</a>')
        if page == "bug_update_page.php":
            bug = self.bugs[int(f["bug_id"])]
            return self.page(f'<input type="hidden" name="bug_id" value="{bug.number}">'
                             f'<input name="summary" value="{html.escape(bug.summary)}">'
                             + options("status", [("10", "new"), ("80", "resolved"), ("90", "closed")], bug.status)
                             + options("severity", [("70", "crash")], "70")
                             + f'<textarea name="description">{html.escape(bug.description)}</textarea>')
        if page == "bug_update.php":
            if self.wrong_fields(f, {"severity": "70"}):
                return None
            bug = self.bugs[int(f["bug_id"])]
            bug.summary = f["summary"]
            self.save()
            return self.page(f'<a href="view.php?id={bug.number}">{bug.number}</a>')
        return self.page("not found", 404)


class FakeBugzilla(FakeTracker):
    name = "bugzilla"
    bugs = {7: Bug(7, "[v2.0.0 - 9999]: EOverflow (9999)"), 8: Bug(8, "[v2.0.0 - 3]: EClosed (C105)", status="80")}

    def route(self, page, f):
        if page == "enter_bug.cgi" and "Bugzilla_login" in f:
            if f["Bugzilla_login"] != "reporter" or f.get("Bugzilla_password") != "tracker pass":
                return self.page("Invalid login")
            return self.redirect("enter_bug.cgi?format=guided", "Bugzilla_logincookie=7f3a; Path=/")
        if page == "enter_bug.cgi" and "format" in f:
            signed_in = "Bugzilla_logincookie=7f3a" in (self.headers.get("Cookie") or "")
            return self.page('<a href="relogin.cgi">Log out</a>' if signed_in else "Log in")
        if page == "buglist.cgi":
            links = "".join(f'<a href="show_bug.cgi?id={b.number}">{b.number}</a>' for b in self.matching(f["content"]))
            return self.page(f'<a href="query.cgi?format=advanced">Edit search</a>{links}')
        if page == "enter_bug.cgi":
            return self.page('<form action="post_bug.cgi"><input type="hidden" name="product" value="Quillory">'
                             + options("version", [("2.0", "2.0")], "2.0") + options("component", [("Core", "Core")], "Core")
                             + '<input type="hidden" name="bug_status" value="NEW"></form>')
        if page == "post_bug.cgi":
            if self.wrong_fields(f, {"product": "Quillory", "version": "2.0", "component": "Core", "bug_status": "NEW",
                                     "form_name": "enter_bug"}):
                return None
            number = max(self.bugs) + 1
            self.bugs[number] = Bug(number, f["short_desc"], description=f["comment"], handler=f.get("assigned_to", ""))
            self.save()
            return self.page(f'<a href="show_bug.cgi?id={number}">Bug {number}</a><input type="hidden" name="id" value="{number}">')
        if page == "attachment.cgi":
            if self.wrong_fields(f, {"action": "insert", "description": "FILE", "contenttypemethod": "list",
                                     "contenttypeselection": "application/octet-stream", "contenttypeentry": "",
                                     "flag_type-1": "X", "flag_type-4": "X", "comment": ""}):
                return None
            self.bugs[int(f["bugid"])].attachment = f.get("data", b"")
            self.save()
            return self.page('<a href="attachment.cgi?id=1">attachment 1</a>')
        if page == "show_bug.cgi":
            bug = self.bugs[int(f["id"])]
            reopen = '<input type="radio" name="knob" value="reopen">' if bug.status == "80" else ""
            return self.page(f'<form><input type="hidden" name="form_name" value="process_bug">'
                             f'<input type="hidden" name="id" value="{bug.number}">'
                             f'<input name="short_desc" value="{html.escape(bug.summary)}">{reopen}</form>')
        if page == "process_bug.cgi":
            if self.wrong_fields(f, {"form_name": "process_bug", "knob": "none", "flag_type-6": "X"}):
                return None
            bug = self.bugs[int(f["id"])]
            bug.summary = f["short_desc"]
            self.save()
            return self.page(f'<a href="show_bug.cgi?id={bug.number}">Bug {bug.number}</a>')
        return self.page("not found", 404)


class FakeFogBugz(FakeTracker):
    name = "fogbugz"
    bugs = {7: Bug(7, "[v2.0.0 - 9999]: EOverflow (9999)"), 8: Bug(8, "[v2.0.0 - 3]: EClosed (C105)", status="80")}

    def route(self, page, f):
        if page != "default.asp":
            return self.page("not found", 404)
        if f.get("pre") == "preLogon":
            if self.wrong_fields(f, {"fRememberPassword": "0"}):
                return None
            ok = f.get("sPerson") == "reporter" and f.get("sPassword") == "tracker pass"
            return self.redirect("default.asp?pg=pgMain", "sPerson=reporter; Path=/") if ok else self.page("Log on")
        if f.get("pg") == "pgMain":
            signed_in = "sPerson=reporter" in (self.headers.get("Cookie") or "")
            return self.page('<a href="default.asp?pre=preLogOff">Log off</a>' if signed_in else "Log on")
        if f.get("pre") == "preSearch":
            links = "".join(f'<a href="default.asp?pg=pgEditBug&amp;ixBug={b.number}">{b.number}</a>'
                            for b in self.matching(f["searchFor"]))
            return self.page(f'<a href="default.asp?searchFor={urllib.parse.quote(f["searchFor"])}">again</a>{links}')
        if f.get("pg") == "pgEditBug" and f.get("command") == "new":
            return self.page('<form><input type="hidden" name="command" value="new">'
                             + options("ixProject", [("1", "Quillory")]) + options("ixArea", [("4", "Quillory: General")])
                             + options("ixPersonAssignedTo", PEOPLE) + options("ixCategory", [("1", "Bug")], "1") + "</form>")
        if f.get("pg") == "pgEditBug" and f.get("command") == "edit":
            bug = self.bugs[int(f["ixBug"])]
            closed = '<a href="default.asp?pg=pgEditReleaseNotes">notes</a>' if bug.status == "80" else ""
            return self.page(f'<form><input type="hidden" name="command" value="edit">'
                             f'<input type="hidden" name="ixBug" value="{bug.number}">'
                             f'<input name="sTitle" value="{html.escape(bug.summary)}">'
                             f'<input type="submit" name="OK" value="OK">{closed}</form>')
        if f.get("pre") == "preSubmitBug":
            if f.get("command") == "edit":
                bug = self.bugs[int(f["ixBug"])]
                bug.summary = f["sTitle"]
            else:
                if self.wrong_fields(f, {"ixProject": "1", "ixArea": "4", "ixCategory": "1", "ixPriority": "1",
                                         "hrsCurrEstNew": ""}):
                    return None
                number = max(self.bugs) + 1
                bug = self.bugs[number] = Bug(number, f["sTitle"], description=f["sEvent"],
                                              attachment=f.get("File1", b""), handler=f.get("ixPersonAssignedTo", ""))
            self.save()
            return self.redirect(f"default.asp?pg=pgEditBug&command=view&ixBug={bug.number}")
        if f.get("pg") == "pgEditBug" and f.get("command") == "view":
            return self.page(f'<a href="default.asp?command=resolve&amp;ixBug={f["ixBug"]}">Resolve</a>')
        return self.page("unknown request", 404)
