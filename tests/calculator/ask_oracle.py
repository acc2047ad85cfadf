#!/usr/bin/env python3
"""Reference answers for the Ask calculator from Python's calendar module.

Reads one query per line: instance (1-4, 5 = last), week mask (bit 0 Sunday .. bit 6
Saturday), month (0 for every month), first and last day as YYYY-MM-DD. Writes one line
per query: the matching days, blank-separated, as YYYY-MM-DD.
"""
import calendar
import datetime
import sys


def in_mask(mask, day):
    # Python counts Monday as 0; the mask's bit 0 is Sunday.
    return mask >> ((day.weekday() + 1) % 7) & 1


def matches(instance, mask, month, first, last):
    found = []
    for year in range(first.year, last.year + 1):
        for m in range(1, 13) if month == 0 else [month]:
            days = [datetime.date(year, m, d) for d in range(1, calendar.monthrange(year, m)[1] + 1)]
            kind = [d for d in days if in_mask(mask, d)]
            day = kind[-1] if instance == 5 else kind[instance - 1]
            if first <= day <= last:
                found.append(day.isoformat())
    return found


for line in sys.stdin:
    instance, mask, month, first, last = line.split()
    print(" ".join(matches(int(instance), int(mask), int(month), datetime.date.fromisoformat(first),
                           datetime.date.fromisoformat(last))))
