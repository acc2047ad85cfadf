"""Reads spans as two day numbers (0 = 30 December 1899) per line and prints, for each, the
weekday counts (Sunday first) of the dates from the first up to, not including, the second,
the times each calendar month is touched from the first date to the second, and the counts
of the days 28, 29, 30 and 31 among those dates."""
import sys
from datetime import date, timedelta

DAY_ZERO = date(1899, 12, 30)

for line in sys.stdin:
    first, last = (DAY_ZERO + timedelta(days=int(n)) for n in line.split())
    weekdays = [0] * 7
    ends = [0] * 4
    day = first
    while day <= last:
        if day < last:
            weekdays[day.isoweekday() % 7] += 1
        if day.day >= 28:
            ends[day.day - 28] += 1
        day += timedelta(days=1)
    months = [0] * 12
    year, month = first.year, first.month
    while (year, month) <= (last.year, last.month):
        months[month - 1] += 1
        year, month = (year + 1, 1) if month == 12 else (year, month + 1)
    print(*(weekdays + months + ends))
