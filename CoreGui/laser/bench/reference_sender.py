#!/usr/bin/env python3
"""The reference sender the serial stream benchmark measures ours against.

The classic character-counting Grbl sender: it keeps the sum of the lengths
of the lines the controller has not answered yet below its 128-byte receive
buffer, and takes a line off that sum at each "ok" or "error". Standard
library only (os, termios, select), reading and writing the terminal
directly.

    reference_sender.py --port PATH --file JOB [--settle-ms N]

Opens the port at 115200 baud in raw mode, wakes the controller, waits
--settle-ms (default 2000) and drops whatever it said. Then prints "ready"
and waits for a line on standard input, so a caller can start it at the same
moment as another sender. It streams the job and prints one line of JSON:
the lines sent, the "ok" and "error" replies, the processor seconds and the
wall seconds of the stream alone (from the first line written to the last
reply read). Exits 1 when the port does not open or the controller stops
answering for --timeout-s (default 10) seconds.
"""

import argparse
import json
import os
import select
import sys
import termios
import time

RX_BUFFER_SIZE = 128


def open_port(path):
    fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
    attrs = termios.tcgetattr(fd)
    iflag, oflag, cflag, lflag, _ispeed, _ospeed, cc = attrs
    # Raw, 8N1, no flow control: what a serial library sets for Grbl.
    iflag &= ~(termios.IGNBRK | termios.BRKINT | termios.PARMRK | termios.ISTRIP
               | termios.INLCR | termios.IGNCR | termios.ICRNL | termios.IXON
               | termios.IXOFF)
    oflag &= ~termios.OPOST
    lflag &= ~(termios.ECHO | termios.ECHONL | termios.ICANON | termios.ISIG
               | termios.IEXTEN)
    cflag &= ~(termios.CSIZE | termios.PARENB | termios.CSTOPB)
    cflag |= termios.CS8 | termios.CREAD | termios.CLOCAL
    cc[termios.VMIN] = 1
    cc[termios.VTIME] = 0
    termios.tcsetattr(fd, termios.TCSANOW,
                      [iflag, oflag, cflag, lflag, termios.B115200,
                       termios.B115200, cc])
    return fd


class LineReader:
    """Whole reply lines from the port, read as they come."""

    def __init__(self, fd, timeout_s):
        self.fd = fd
        self.timeout_s = timeout_s
        self.pending = b""

    def waiting(self):
        if b"\n" in self.pending:
            return True
        ready, _, _ = select.select([self.fd], [], [], 0)
        return bool(ready)

    def readline(self):
        while b"\n" not in self.pending:
            ready, _, _ = select.select([self.fd], [], [], self.timeout_s)
            if not ready:
                raise TimeoutError("no reply from the controller")
            chunk = os.read(self.fd, 4096)
            if not chunk:
                raise EOFError("the port closed")
            self.pending += chunk
        line, _, self.pending = self.pending.partition(b"\n")
        return line.strip()


def stream(fd, lines, timeout_s):
    reader = LineReader(fd, timeout_s)
    counts = []  # lengths of the lines the controller has not answered
    oks = errors = 0

    def take_reply():
        nonlocal oks, errors
        reply = reader.readline()
        if reply.startswith(b"ok"):
            oks += 1
        elif reply.startswith(b"error"):
            errors += 1
        else:
            return  # status reports, messages: not an answer
        del counts[0]

    for line in lines:
        block = line.strip() + b"\n"
        counts.append(len(block))
        while sum(counts) >= RX_BUFFER_SIZE - 1 or reader.waiting():
            take_reply()
        os.write(fd, block)
    while counts:
        take_reply()
    return oks, errors


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", required=True)
    parser.add_argument("--file", required=True)
    parser.add_argument("--settle-ms", type=int, default=2000)
    parser.add_argument("--timeout-s", type=float, default=10.0)
    args = parser.parse_args()

    with open(args.file, "rb") as f:
        lines = [line for line in f.read().split(b"\n") if line.strip()]
    try:
        fd = open_port(args.port)
    except OSError as e:
        print(f"cannot open {args.port}: {e}", file=sys.stderr)
        return 1
    os.write(fd, b"\r\n\r\n")
    time.sleep(args.settle_ms / 1000.0)
    termios.tcflush(fd, termios.TCIFLUSH)

    print("ready", flush=True)
    sys.stdin.readline()

    cpu0 = time.process_time()
    wall0 = time.monotonic()
    try:
        oks, errors = stream(fd, lines, args.timeout_s)
    except (TimeoutError, EOFError, OSError) as e:
        print(f"stream failed: {e}", file=sys.stderr)
        return 1
    cpu = time.process_time() - cpu0
    wall = time.monotonic() - wall0
    os.close(fd)
    print(json.dumps({"lines": len(lines), "oks": oks, "errors": errors,
                      "cpu_s": cpu, "wall_s": wall}), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
