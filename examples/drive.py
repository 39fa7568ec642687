#!/usr/bin/env python3
"""Plays roachlife through pipes, reading what the game says and answering it.

The game waits for an answer right after one of three lines; it prints no prompt and
echoes nothing. Every line ends in CR LF, so the pipes are read in binary mode and the
line ends stripped. An answer ends at a line end (or a comma).

This player eats only when it is hungry, and plays three lives.

usage: drive.py [path/to/roachlife]      (default: roachlife on the PATH)
"""

import subprocess
import sys

PAUSE = "PRESS RETURN TO CONTINUE"
FOOD_QUESTION = "DO YOU WANT TO STICK AROUND TO EAT? (Y/N)"
REPLAY_QUESTION = "WOULD YOU LIKE TO PLAY AGAIN? Y/N"
LIVES = 3


def main():
    game = sys.argv[1] if len(sys.argv) > 1 else "roachlife"
    hunger, lives, trips = 0, 0, []
    with subprocess.Popen([game], stdin=subprocess.PIPE, stdout=subprocess.PIPE) as process:
        for raw in process.stdout:  # one line at a time, as soon as it is written
            line = raw.rstrip(b"\r\n").decode("ascii")
            print(line, flush=True)
            if line.startswith("YOUR HUNGER LEVEL IS "):
                hunger = int(line.split()[-1])
            elif line.startswith("YOU LASTED "):
                trips.append(int(line.split()[2]))
            if line == PAUSE:
                answer = ""  # any line will do
            elif line == FOOD_QUESTION:
                answer = "Y" if hunger >= 14 else "N"  # only upper-case Y means yes
            elif line == REPLAY_QUESTION:
                lives += 1
                answer = "Y" if lives < LIVES else "N"
            else:
                continue  # the game goes on talking
            process.stdin.write(answer.encode("ascii") + b"\n")
            process.stdin.flush()
    print("lives: %d, trips: %s, exit status: %d"
          % (lives, " ".join(map(str, trips)), process.returncode))
    return process.returncode


if __name__ == "__main__":
    sys.exit(main())
