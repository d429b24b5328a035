#!/usr/bin/env python3
"""Fails on an #include that climbs the layer order.

The order, lowest first:
  core <- server <- networking <- auth, multiplayer
  core <- engine <- game folders (world, farming, house, animals, characters) <- ui <- app
Only src/engine/platform includes the platform libraries (SDL, GL, EGL, AL, html5), and only
it and src/app include src/engine/platform. Nothing outside src/app includes it. The hosted service stands
on core and server only.

Usage: layer_check.py [SOURCE_ROOT]   (the folder holding src/; the repository by default)
"""
import os
import re
import sys

GAME = {"world", "farming", "house", "animals", "characters"}
NET_CHAIN = {"core", "server", "networking", "auth", "multiplayer"}

# What each top folder of src/ may include (top folders of the included path).
ALLOWED = {
    "core": {"core"},
    "server": {"core", "server"},
    "networking": {"core", "server", "networking"},
    "auth": {"core", "server", "networking", "auth"},
    "multiplayer": NET_CHAIN,
    "engine": {"core", "engine"},
    "service": {"core", "server", "service"},
    "ui": NET_CHAIN | {"engine"} | GAME | {"ui"},
    "app": NET_CHAIN | {"engine"} | GAME | {"ui", "app"},
}
for g in GAME:
    ALLOWED[g] = NET_CHAIN | {"engine"} | GAME

PLATFORM_HEADER = re.compile(r"^(SDL|SDL2/|GL/|GLES2?/|GLES3/|EGL/|KHR/|AL/|emscripten/html5)")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')


def folder_of(rel):
    """'engine/platform' for files under it, else the top folder; None for src/*.cpp."""
    parts = rel.split("/")
    if len(parts) < 2:
        return None
    if parts[0] == "engine" and parts[1] == "platform":
        return "engine/platform"
    return parts[0]


def check(root):
    src = os.path.join(root, "src")
    problems = []
    for dirpath, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".cpp", ".hpp", ".h", ".cc")):
                continue
            path = os.path.join(dirpath, name)
            rel = os.path.relpath(path, src).replace(os.sep, "/")
            here = folder_of(rel)
            with open(path, encoding="utf-8", errors="replace") as f:
                for lineno, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    kind, target = m.groups()
                    where = f"src/{rel}:{lineno}"
                    if kind == "<":
                        if PLATFORM_HEADER.match(target) and here != "engine/platform":
                            problems.append(f"{where}: the platform header <{target}> belongs in src/engine/platform")
                        continue
                    top = folder_of(target) or target.split("/")[0]
                    if "/" not in target:
                        continue  # a file beside this one
                    if top == "app" and here != "app":
                        problems.append(f'{where}: "{target}": nothing includes src/app')
                        continue
                    if top == "engine/platform":
                        if here not in ("engine/platform", "app"):
                            problems.append(f'{where}: "{target}": only src/engine/platform and src/app '
                                            f"include the platform layer")
                        continue
                    if here is None or here == "engine/platform":
                        continue
                    allowed = ALLOWED.get(here)
                    if allowed is not None and top not in allowed:
                        problems.append(f'{where}: "{target}" climbs the layer order ({here} may not include {top})')
    return problems


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    problems = check(root)
    for p in problems:
        print(p)
    if problems:
        print(f"layer check: {len(problems)} climbing include(s)")
        return 1
    print("layer check: every include keeps to the layer order")
    return 0


if __name__ == "__main__":
    sys.exit(main())
