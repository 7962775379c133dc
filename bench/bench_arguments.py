"""The build folder and the rounds from a benchmark script's command line,
read as the shell scripts read them (bench_arguments in bench/timing.sh):
BUILD_DIR (default build/release of this tree) as an absolute path, ROUNDS
a positive whole number (default the script's own)."""
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def build_and_rounds(default_rounds):
    build = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(ROOT, "build", "release")
    if not os.path.isdir(build):
        sys.exit(f"no build folder {build}: build first (scripts/build {build})")
    text = sys.argv[2] if len(sys.argv) > 2 else str(default_rounds)
    if not text.isdigit() or int(text) < 1:
        sys.exit(f"ROUNDS is a positive whole number, not '{text}'")
    return build, int(text)
