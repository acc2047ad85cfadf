"""A report sent end to end: DeliveryProgram.exe meets an exception under Wine and its
component delivers the report to real servers on loopback (aiosmtpd, a recording HTTP
server, the fake Mantis tracker), with the program's handlers of the user events taking
part. Python's e-mail package reads the mail, its zipfile module the archive.

    delivery_program_test.py <capture folder> <wine-run.sh> <DeliveryProgram.exe>
"""
import email
import email.policy
import glob
import io
import os
import re
import shutil
import socket
import subprocess
import sys
import unittest
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "delivery", "servers"))
import delivery_servers as servers  # noqa: E402
from fake_trackers import Bug, FakeMantis  # noqa: E402

CAPTURE, WINE_RUN, PROGRAM = (os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3])
SENT = "box: Information.|The message was sent successfully."
NOT_SENT = "box: Information.|Sorry, sending the message didn't work."


def events(seen):
    """The user events the program's handlers noted (2 and 3 around the log's saving)."""
    return [line for line in seen if line.startswith(("action ", "error "))]


def start_program(name, *arguments, **settings):
    """Starts the program with the delivery settings; returns the process and its folder."""
    folder = os.path.join(CAPTURE, name)
    os.makedirs(folder)
    env = {key: value for key, value in os.environ.items() if "proxy" not in key.lower()}  # loopback only
    env.update({key: str(value) for key, value in settings.items()})
    env["DELIVERY_FOLDER"] = servers.windows_path(folder)
    env["DELIVERY_SEEN"] = servers.windows_path(os.path.join(folder, "seen.txt"))
    process = subprocess.Popen([WINE_RUN, PROGRAM, *arguments], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return process, folder


def finish_program(process, folder):
    """Waits for the program; returns what it saw."""
    output, _ = process.communicate(timeout=300)
    assert process.returncode == 0, output.decode(errors="replace")
    with open(os.path.join(folder, "seen.txt"), encoding="latin-1") as seen:
        return seen.read().splitlines()


def run_program(name, **settings):
    """Runs the program with the delivery settings; returns what it saw and its folder."""
    process, folder = start_program(name, **settings)
    return finish_program(process, folder), folder


def report_in(archive_bytes):
    with zipfile.ZipFile(io.BytesIO(archive_bytes)) as archive:
        assert archive.testzip() is None
        return {name: archive.read(name).decode("latin-1") for name in archive.namelist()}


def logged_report(folder):
    with open(os.path.join(folder, "DeliveryProgram.vxf"), encoding="latin-1") as log:
        return log.read()


class DeliveryProgram(unittest.TestCase):
    def test_background_mail_and_upload_reach_the_servers(self):
        seen, folder = run_program("sent", DELIVERY_BACKGROUND=1, DELIVERY_SMTP_PORT=SMTP_PORT, DELIVERY_WEB_MODE=1,
                                   DELIVERY_WEB_URL="http://127.0.0.1/upload/report.php", DELIVERY_WEB_PORT=HTTP_PORT)
        # Each SMTP reply takes a second of quiet: the window shows for seconds (the upload's
        # texts may come and go between two looks).
        self.assertTrue(any(line.startswith("progress: Message 1/1: ") for line in seen), seen)
        self.assertEqual(seen[-1], SENT)
        self.assertEqual(sum(line.startswith("box: ") for line in seen), 1, seen)
        self.assertEqual(events(seen), ["action 2", "action 3", "action 4", "action 5", "action 6", "action 7"])

        with open(os.path.join(CAPTURE, "mail-dev@example.test.done", "message.eml"), "rb") as raw:
            mail = email.message_from_bytes(raw.read(), policy=email.policy.default)
        self.assertEqual(mail["Subject"], "Quillory bug report")
        self.assertEqual(mail["To"].addresses[0].addr_spec, "dev@example.test")
        self.assertTrue(mail["From"].endswith("<bugs@example.test>"), mail["From"])
        self.assertEqual(mail.get_content_type(), "multipart/mixed")
        self.assertEqual(mail.get_param("boundary"), "=_cldmfwqpvrkvgymlavffvxlbun")
        body, attachment = list(mail.iter_parts())
        self.assertEqual(body.get_content().strip(), "The report is attached.")
        self.assertEqual(attachment.get_filename(), "BugReport.zip")
        self.assertEqual(attachment["Content-Transfer-Encoding"], "base64")
        archive = attachment.get_payload(decode=True)
        files = report_in(archive)
        self.assertEqual(list(files), ["DeliveryProgram.vxf", "Extra.txt"])  # a handler's file too
        self.assertEqual(files["Extra.txt"], "extra")
        self.assertIn("EConvertError", files["DeliveryProgram.vxf"])
        self.assertIn("'31.02.' is not a valid date", files["DeliveryProgram.vxf"])

        with open(os.path.join(CAPTURE, "http-parts", "vx_upload_file_0"), "rb") as upload:
            self.assertEqual(upload.read(), archive)  # one archive for both
        with open(os.path.join(CAPTURE, "http-parts", "Build"), "rb") as field:
            self.assertEqual(field.read(), b"42")  # a handler's web field
        self.assertTrue(open(os.path.join(CAPTURE, "http.txt"), "rb").read().startswith(b"POST /upload/report.php "))
        self.assertIn("'31.02.' is not a valid date", logged_report(folder))
        self.assertEqual(glob.glob(os.path.join(folder, "*.zip")), [])

    def test_programs_reporting_at_the_same_moment_each_send_their_own_report_once(self):
        # Every program names the same files in the same temporary folder; each marks its
        # report with a parameter of its own.
        count = 6
        programs = [start_program(f"side-by-side-{n}", f"mark-{n}", DELIVERY_SMTP_PORT=SMTP_PORT,
                                  DELIVERY_RECIPIENT=f"side{n}@example.test") for n in range(count)]
        for n, (process, folder) in enumerate(programs):
            seen = finish_program(process, folder)
            self.assertEqual(seen[-1], SENT, (n, seen))
        with open(os.path.join(CAPTURE, "received.txt")) as received:
            recipients = sorted(line for line in received.read().splitlines() if line.startswith("side"))
        self.assertEqual(recipients, sorted(f"side{n}@example.test" for n in range(count)))  # each once
        for n in range(count):
            with open(os.path.join(CAPTURE, f"mail-side{n}@example.test.done", "message.eml"), "rb") as raw:
                mail = email.message_from_bytes(raw.read(), policy=email.policy.default)
            attachments = [part for part in mail.iter_attachments()]
            self.assertEqual([part.get_filename() for part in attachments], ["BugReport.zip"], n)
            files = report_in(attachments[0].get_payload(decode=True))
            self.assertEqual(sorted(files), ["DeliveryProgram.vxf", "Extra.txt"], n)
            marks = re.findall(r"mark-\d", files["DeliveryProgram.vxf"])
            self.assertEqual(set(marks), {f"mark-{n}"}, n)

    def test_a_failed_mail_is_told_and_its_archive_kept(self):
        # Handled in the raising thread: the progress window is its own, pumped while it sends.
        refusing = socket.socket()  # bound but not listening: the port refuses, and stays ours
        refusing.bind(("127.0.0.1", 0))
        seen, folder = run_program("failed", DELIVERY_INLINE=1, DELIVERY_SMTP_PORT=refusing.getsockname()[1])
        refusing.close()
        boxes = [line for line in seen if line.startswith("box: ")]
        self.assertEqual(len(boxes), 3, seen)  # the handler asked for one retry
        for box in boxes[:2]:
            self.assertTrue(box.startswith("box: Error.|[SMTP] Connection error"), box)
        self.assertEqual(boxes[2], NOT_SENT)
        self.assertEqual(events(seen), ["action 2", "action 3", "action 4", "error 5", "error 5", "action 5"])
        with open(os.path.join(folder, "BugReport.zip"), "rb") as kept:
            self.assertIn("'31.02.' is not a valid date", report_in(kept.read())["DeliveryProgram.vxf"])
        self.assertIn("'31.02.' is not a valid date", logged_report(folder))

    def test_a_closed_tracker_bug_is_told_once(self):
        # The same exception from the same place has the same identifier in every run.
        _, first = run_program("identifier")
        bug_id = re.search(r"2\.7 ID +: ([0-9A-F]{4})", logged_report(first)).group(1)
        FakeMantis.bugs[20] = Bug(20, f"[v - 4]: EConvertError ({bug_id})", status="90")
        seen, folder = run_program("closed", DELIVERY_WEB_MODE=6, DELIVERY_WEB_URL="http://127.0.0.1/mantis/",
                                   DELIVERY_WEB_PORT=MANTIS_PORT)
        self.assertEqual([line for line in seen if line.startswith("box: ")],
                         ["box: Information.|These BUG is just closed. Contact the program support to obtain an update."])
        self.assertEqual(events(seen), ["action 2", "action 3", "action 6", "action 7"])
        self.assertEqual(glob.glob(os.path.join(folder, "*.zip")), [])


if __name__ == "__main__":
    shutil.rmtree(CAPTURE, ignore_errors=True)
    os.makedirs(CAPTURE)
    servers.CAPTURE = CAPTURE
    FakeMantis.capture = CAPTURE
    SMTP_PORT = servers.start_aiosmtpd()
    HTTP_PORT = servers.start_http(servers.RecordingHandler)
    MANTIS_PORT = servers.start_http(FakeMantis)
    unittest.main(argv=sys.argv[:1], verbosity=2)
