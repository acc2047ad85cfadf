#!/usr/bin/env python3
"""Python's configparser as the independent reader of INI files.

  ini_oracle.py write INI EXPECT   writes a holiday file with the awkward corners real files
                                   have, and lists in EXPECT what configparser reads in it
  ini_oracle.py check INI EXPECT   fails unless configparser reads in INI exactly what
                                   EXPECT lists

EXPECT holds one "[section]" line per section, each followed by its "key<TAB>value"
lines, in file order, in the Windows ANSI code page (cp1252).
"""
import configparser
import sys

ENCODING = "cp1252"

HOLIDAY_FILE = (
    b"; holidays kept by Quillory\r\n"
    b"[Holiday 1]\r\n"
    b"HolidayName=New Year\r\n"
    b"HolidayEnabled=1\r\n"
    b"HolidayType=2\r\n"
    b"MonthOfYear = 0\r\n"
    b"DayOfMonth=  1  \r\n"
    b"HolidayRPDesc=Every January 1\r\n"
    b"\r\n"
    b"[Holiday 3]\r\n"
    b"HolidayName=F\xeate nationale\r\n"
    b"HolidayEnabled=0\r\n"
    b"; a comment between keys\r\n"
    b"HolidayType=4\r\n"
    b"HolidayDate=7/14/2026\r\n"
    b"HolidayRPDesc=7/14/2026 (Tuesday); said a=b\r\n"
    b"Blank=\r\n"
    b"\r\n"
    b"[Empty]\r\n"
    b"\r\n"
    b"[Other section]\n"
    b"Unix=line ends\n"
    b"Long=" + b"x" * 3000 + b"\r\n"
    b"Mixed Case Key=[brackets] inside\r\n"
)


def parse(path):
    parser = configparser.ConfigParser(interpolation=None, delimiters=("=",), comment_prefixes=(";",),
                                       inline_comment_prefixes=None, strict=True, default_section="\0")
    parser.optionxform = str
    with open(path, encoding=ENCODING, newline="") as f:
        parser.read_file(f)
    lines = []
    for section in parser.sections():
        lines.append(f"[{section}]")
        lines.extend(f"{key}\t{value}" for key, value in parser.items(section))
    return lines


def main(command, ini, expect):
    if command == "write":
        with open(ini, "wb") as f:
            f.write(HOLIDAY_FILE)
        with open(expect, "w", encoding=ENCODING, newline="\n") as f:
            f.write("\n".join(parse(ini)) + "\n")
        return 0
    with open(expect, encoding=ENCODING) as f:
        wanted = f.read().splitlines()
    got = parse(ini)
    if got != wanted:
        print("configparser reads:", *got, "expected:", *wanted, sep="\n  ")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
