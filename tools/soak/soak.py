#!/usr/bin/env python3
"""The kill soak: plays the bot (ads, weapons and powers) on one data directory again and
again, each run killed with SIGKILL at a random moment, the clock a day later every
--runs-per-day runs, and checks after every kill that nothing the game had granted is gone:

- the store opens: SQLite reads it whole (quick_check) and the game never had to move it
  aside as damaged;
- the level never goes back, and is at least every "next level" the run logged;
- the coins are at least those before the run, plus every grant the run logged, less
  every spend it logged (the game logs a grant after saving it and a spend before);
- the daily gift: each ladder day is paid at most once, a day is marked claimed only with
  its gift paid, and every ladder day the clock passed was claimed.

The game's log comes through BONECRUX_LOG_FILE, one line per write, so a kill loses none of
the lines logged before it. Prints one line per failure and a summary; exits 1 on any.

  tools/soak/soak.py --exe build/app/bonecrux --runs 10000 --dir /tmp/soak
"""

import argparse
import datetime
import json
import os
import random
import re
import signal
import sqlite3
import subprocess
import sys
import time

GRANT = re.compile(r"^Coins: \+(\d+) ")
SPEND = re.compile(r"^Coins: -(\d+) ")
NEXT_LEVEL = re.compile(r"next level (\d+)")
DAILY = re.compile(r"\(daily gift, day (\d+)\)")
LADDER_DAYS = 7


def read_store(path):
    """The store's rows by key, and SQLite's own check of the file, read without writing
    anything (a read-only connection neither checkpoints nor removes the journal)."""
    if not os.path.exists(path):
        return {}, "ok"
    db = sqlite3.connect(f"file:{path}?mode=ro", uri=True, timeout=5)
    try:
        check = db.execute("PRAGMA quick_check").fetchone()[0]
        rows = dict(db.execute("SELECT key, value FROM preferences").fetchall())
    except sqlite3.DatabaseError as e:
        return {}, f"cannot be read: {e}"
    finally:
        db.close()
    return rows, check


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("--exe", required=True)
    ap.add_argument("--dir", required=True, help="the data directory (emptied first)")
    ap.add_argument("--runs", type=int, default=10000)
    ap.add_argument("--runs-per-day", type=int, default=50)
    ap.add_argument("--min-kill", type=float, default=0.02, help="earliest kill, seconds")
    ap.add_argument("--max-kill", type=float, default=0.42, help="latest kill, seconds")
    ap.add_argument("--long-share", type=float, default=0.03,
                    help="share of runs given a long life, so levels that take minutes of play "
                    "(the boss rooms) still end inside a run and their grants are killed too")
    ap.add_argument("--long-max-kill", type=float, default=12.0,
                    help="latest kill of a long run (a boss room and its copies take 5-6 s "
                    "headless)")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--start", default="2027-01-04T09:00:00", help="the clock of the first day")
    ap.add_argument("--json", help="also write the figures here")
    ap.add_argument("--content", help="the content folder the game reads (BONECRUX_CONTENT): "
                    "give a copy when the working tree may change during the soak")
    args = ap.parse_args()

    rng = random.Random(args.seed)
    data = os.path.abspath(args.dir)
    os.makedirs(data, exist_ok=True)
    for name in os.listdir(data):
        os.remove(os.path.join(data, name))
    store = os.path.join(data, "progress.db")
    log_path = data + ".log"
    start = datetime.datetime.fromisoformat(args.start)

    failures = []
    kills = exited = 0
    claims = {}  # ladder day -> runs that paid it
    days_claimed_in = {}  # ladder day -> the soak day it was claimed on
    first_day_seen = {}  # ladder day -> the first soak day the clock offered it
    grants = spends = 0
    rows, check = read_store(store)
    began = time.monotonic()
    # A soak whose bot cannot get past a level kills the same moments over and over: the
    # longest run of kills on one level is a figure, and a stall is said as it happens.
    stall_level, stall_from, longest_stall = None, 0, 0

    def fail(run, what):
        failures.append({"run": run, "what": what})
        print(f"run {run}: {what}", flush=True)

    for run in range(args.runs):
        soak_day = run // args.runs_per_day
        # A few minutes later each run of the day, so runs of one day differ in the time.
        now = start + datetime.timedelta(days=soak_day, seconds=7 * (run % args.runs_per_day))
        before = rows
        level0 = int(before.get("level", 1)) if isinstance(before.get("level", 1), int) else 1
        coins0 = before.get("_coins", 0) if isinstance(before.get("_coins", 0), int) else 0
        claimed0 = before.get("dailyBonus", 0) if isinstance(before.get("dailyBonus", 0), int) else 0
        if os.path.exists(log_path):
            os.remove(log_path)
        env = dict(os.environ, BONECRUX_LOG_FILE=log_path)
        if args.content:
            env["BONECRUX_CONTENT"] = os.path.abspath(args.content)
        cmd = [args.exe, "--bot", "1000000", "--bot-ads", "--bot-weapons", "--bot-powers",
               "--data-dir", data, "--clock", now.strftime("%Y-%m-%dT%H:%M:%S"), "--mute"]
        proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if rng.random() < args.long_share:
            kill_at = rng.uniform(args.max_kill, args.long_max_kill)
        else:
            kill_at = rng.uniform(args.min_kill, args.max_kill)
        try:
            proc.wait(timeout=kill_at)
            exited += 1
            err = proc.stderr.read().decode(errors="replace")
            fail(run, f"the game exited by itself with {proc.returncode} before its kill: {err[-300:]}")
        except subprocess.TimeoutExpired:
            proc.send_signal(signal.SIGKILL)
            proc.wait()
            kills += 1
        proc.stderr.close()

        lines = []
        if os.path.exists(log_path):
            with open(log_path, errors="replace") as f:
                lines = f.read().splitlines()
        granted = spent = 0
        next_level = level0
        paid_days = []
        for line in lines:
            if line.startswith("Warning: Preference store"):
                fail(run, f"the store did not open cleanly: {line[:300]}")
            if m := GRANT.match(line):
                granted += int(m.group(1))
            if m := SPEND.match(line):
                spent += int(m.group(1))
            if m := NEXT_LEVEL.search(line):
                next_level = max(next_level, int(m.group(1)))
            if m := DAILY.search(line):
                paid_days.append(int(m.group(1)))
        grants += granted
        spends += spent

        rows, check = read_store(store)
        if check != "ok":
            fail(run, f"the store does not read whole: {check}")
        aside = [n for n in os.listdir(data) if ".damaged-" in n]
        if aside:
            fail(run, f"the store was moved aside as damaged: {aside}")
            for n in aside:
                os.remove(os.path.join(data, n))
        level = rows.get("level", 1)
        coins = rows.get("_coins", 0)
        claimed = rows.get("dailyBonus", 0)
        if not all(isinstance(v, int) for v in (level, coins, claimed)):
            fail(run, f"level, coins or dailyBonus not an int: {level!r} {coins!r} {claimed!r}")
            continue
        if level < level0:
            fail(run, f"the level went back from {level0} to {level}")
        if level < next_level:
            fail(run, f"level {level} saved, but the run logged next level {next_level}")
        floor = coins0 + granted - spent
        if coins < floor:
            fail(run, f"coins {coins}: {coins0} before, +{granted} granted, -{spent} spent "
                      f"gives at least {floor} (lost {floor - coins})")
        if claimed < claimed0:
            fail(run, f"the claimed day went back from {claimed0} to {claimed}")
        for d in paid_days:
            claims.setdefault(d, []).append(run)
            days_claimed_in.setdefault(d, soak_day)
            if len(claims[d]) > 1:
                fail(run, f"the daily gift of day {d} was paid again (runs {claims[d]})")
            if d <= claimed0:
                fail(run, f"the daily gift of day {d} was paid, though day {claimed0} was claimed")
        if claimed > claimed0 and claimed not in paid_days:
            # The claim saves the day with its coins; its log line comes just after, so a
            # kill in between leaves the coins above what the log explains.
            if coins - floor <= 0:
                fail(run, f"day {claimed} marked claimed without its gift (coins {coins}, "
                          f"at least {floor} without it)")
            else:
                claims.setdefault(claimed, []).append(run)
                days_claimed_in.setdefault(claimed, soak_day)
        offered = soak_day + 1  # the first launch counts as day 1 of the ladder
        if offered <= LADDER_DAYS:
            first_day_seen.setdefault(offered, soak_day)
        # The last run of a day: its ladder day must be claimed by now.
        if (run + 1) % args.runs_per_day == 0 and offered <= LADDER_DAYS:
            if claimed < offered:
                fail(run, f"the clock leaves day {offered} of the ladder with the gift not "
                          f"claimed (claimed up to day {claimed})")
        if level != stall_level:
            stall_level, stall_from = level, run
        longest_stall = max(longest_stall, run - stall_from + 1)
        if run - stall_from + 1 == 500:
            print(f"run {run}: the level has stayed {level} for 500 runs: the bot may be stuck "
                  "there, and the kills meet only that level's moments", flush=True)
        if (run + 1) % 500 == 0:
            print(f"{run + 1} runs, {time.monotonic() - began:.0f} s: level {level}, coins "
                  f"{coins}, daily gift claimed to day {claimed}, {len(failures)} failures",
                  flush=True)

    took = time.monotonic() - began
    figures = {
        "runs": args.runs,
        "kills": kills,
        "exited_by_itself": exited,
        "seconds": round(took),
        "final_level": rows.get("level", 1),
        "final_coins": rows.get("_coins", 0),
        "coins_granted_logged": grants,
        "coins_spent_logged": spends,
        "daily_gift_days_paid": {d: len(r) for d, r in sorted(claims.items())},
        "longest_runs_on_one_level": longest_stall,
        "failures": len(failures),
        "failure_kinds": {},
    }
    for f in failures:
        kind = re.sub(r"\d+", "N", f["what"])[:90]
        figures["failure_kinds"][kind] = figures["failure_kinds"].get(kind, 0) + 1
    print(json.dumps(figures, indent=2))
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"figures": figures, "failures": failures}, f, indent=2)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
