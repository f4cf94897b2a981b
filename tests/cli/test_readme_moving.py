#!/usr/bin/env python3
"""Runs the command blocks of README's "Moving an item" as they are written, in order, in a copy of the sample
game folder examples/ with the built vantrel-cli first on PATH: each command must succeed, and the lines shown
after it as "# ..." comments must be among what it printed. The whole sample passes its own check before the
blocks and after them."""
import os
import re
import shutil
import subprocess
import sys
import tempfile


def blocks(readme):
    text = open(readme, encoding="utf-8").read()
    start = text.index("\n## Moving an item\n")
    end = text.find("\n## ", start + 1)
    section = text[start:end if end >= 0 else len(text)]
    return re.findall(r"```sh\n(.*?)```", section, re.S)


def steps(block):
    """(command, [expected lines]) for each command line of a block."""
    out = []
    for line in block.splitlines():
        if line.startswith("# "):
            out[-1][1].append(line[2:])
        elif line.strip():
            out.append((line, []))
    return out


def main():
    cli, root = os.path.abspath(sys.argv[1]), sys.argv[2]
    found = blocks(os.path.join(root, "README.md"))
    if not found:
        sys.exit("README.md: no command blocks under \"## Moving an item\"")
    failures = 0
    with tempfile.TemporaryDirectory(prefix="vantrel-readme-") as tmp:
        game, bin_dir = os.path.join(tmp, "game"), os.path.join(tmp, "bin")
        shutil.copytree(os.path.join(root, "examples"), game, symlinks=True)
        os.mkdir(bin_dir)
        os.symlink(cli, os.path.join(bin_dir, "vantrel-cli"))
        env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ.get("PATH", ""))
        def whole_check(when):
            r = subprocess.run([cli, "check"], cwd=game, capture_output=True)
            if r.returncode != 0:
                print(f"FAILED: vantrel-cli check {when} the examples\n" + r.stdout.decode("latin-1"), file=sys.stderr)
                return 1
            print(f"ok: vantrel-cli check {when} the examples")
            return 0

        failures += whole_check("before")
        for block in found:
            for command, expected in steps(block):
                r = subprocess.run(["bash", "-c", command], cwd=game, env=env, capture_output=True)
                out = r.stdout.decode("latin-1").splitlines()
                err = r.stderr.decode("latin-1").splitlines()
                printed = out + err
                # The README shows the lines as a terminal shows them; each stream keeps its own order there.
                shown_out = [e for e in expected if e in out]
                shown_err = [e for e in expected if e not in out]
                if r.returncode != 0 or sorted(printed) != sorted(expected) or shown_out != out or shown_err != err:
                    failures += 1
                    print(f"FAILED: {command}\n  exit {r.returncode}; shown {expected}\n  printed:", file=sys.stderr)
                    for p in printed:
                        print("    " + p, file=sys.stderr)
                else:
                    print(f"ok: {command}")
        failures += whole_check("after")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
