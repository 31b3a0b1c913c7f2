#!/usr/bin/env python3
"""Checks that the libraries depend only downward.

The floors come from the README's "## Layout" section, one line per folder:

    - `core/` (hm_core, floor 2): what it holds; may include: base, platform

A folder's sources may include the headers of their own folder, of a folder
of the same floor (as long as no two folders of one floor include each other,
directly or round a cycle) and of any folder of a lower floor. The same rule
holds for the link lines of the folders' CMakeLists.txt (hm_add_library PUBLIC
and PRIVATE, and target_link_libraries of the libraries the Layout names).

Prints each offence and exits 1 when there is one; exits 0 otherwise.
Usage: check-floors.py [SOURCE_FOLDER]   (default: the checkout above scripts/)
"""

import os
import re
import sys

SKIPPED_TOP = {"tests", "bench", "scripts", ".git", ".ci"}
LAYOUT_LINE = re.compile(r"^- `([^`]+?)/?`\s*\(([^)]*?),\s*floor\s+(\d+)\)")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def read_layout(root):
    """Folder -> (floor, [libraries]) from the README's Layout section."""
    folders = {}
    in_layout = False
    with open(os.path.join(root, "README.md"), encoding="utf-8") as readme:
        for line in readme:
            if line.startswith("## "):
                in_layout = line.strip() == "## Layout"
                continue
            if not in_layout:
                continue
            match = LAYOUT_LINE.match(line)
            if match:
                libraries = [name.strip() for name in match.group(2).split(",") if name.strip()]
                folders[match.group(1).rstrip("/")] = (int(match.group(3)), libraries)
    return folders


def skipped(relative_dir):
    top = relative_dir.split(os.sep, 1)[0]
    return top in SKIPPED_TOP or top.startswith("build")


def walk_sources(root):
    for current, dirs, files in os.walk(root):
        relative = os.path.relpath(current, root)
        if relative != "." and skipped(relative):
            dirs[:] = []
            continue
        dirs.sort()
        for name in sorted(files):
            yield ("" if relative == "." else relative), name


def folder_of(relative_dir, folders):
    """The Layout folder that holds a directory: the longest one above it."""
    best = None
    for folder in folders:
        if relative_dir == folder or relative_dir.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def cycles(edges):
    """Strongly connected components of more than one node (Tarjan)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []
    counter = [0]

    def visit(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for target in sorted(edges.get(node, ())):
            if target not in index:
                visit(target)
                low[node] = min(low[node], low[target])
            elif target in on_stack:
                low[node] = min(low[node], index[target])
        if low[node] == index[node]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == node:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    for node in sorted(edges):
        if node not in index:
            visit(node)
    return found


def check_includes(root, folders, offences):
    headers = {}
    sources = []
    for relative_dir, name in walk_sources(root):
        folder = folder_of(relative_dir, folders)
        if folder is None:
            continue
        if name.endswith(".h"):
            headers.setdefault(name, set()).add(folder)
        if name.endswith((".h", ".cpp")):
            sources.append((relative_dir, name, folder))

    same_floor = {}
    for relative_dir, name, folder in sources:
        floor = folders[folder][0]
        path = os.path.join(relative_dir, name)
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
            for number, line in enumerate(source, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                header = os.path.basename(match.group(1))
                holders = headers.get(header)
                if not holders:
                    continue  # a generated header or one of the system's
                if os.path.exists(os.path.join(root, relative_dir, header)) or folder in holders:
                    continue
                if len(holders) > 1:
                    offences.append(f"{path}:{number}: \"{header}\" is the name of a header in "
                                    f"{', '.join(sorted(h + '/' for h in holders))}: which one it gets "
                                    "depends on the include order")
                    continue
                target = next(iter(holders))
                target_floor = folders[target][0]
                if target_floor > floor:
                    offences.append(f"{path}:{number}: includes \"{header}\" of {target}/ (floor "
                                    f"{target_floor}) from {folder}/ (floor {floor})")
                elif target_floor == floor:
                    same_floor.setdefault(folder, set()).add(target)
    for component in cycles(same_floor):
        offences.append("include cycle between folders of one floor: " +
                        ", ".join(f + "/" for f in component))


def cmake_calls(text, command):
    """The argument lists of every call of a CMake command in the text."""
    for match in re.finditer(r"\b" + command + r"\s*\(", text):
        depth, start, i = 1, match.end(), match.end()
        while i < len(text) and depth:
            if text[i] == "(":
                depth += 1
            elif text[i] == ")":
                depth -= 1
            i += 1
        body = re.sub(r"#[^\n]*", "", text[start:i - 1])
        yield text.count("\n", 0, match.start()) + 1, body.split()


def check_links(root, folders, offences):
    library_folder = {}
    for folder, (_, libraries) in folders.items():
        for library in libraries:
            library_folder[library] = folder
    links = {}
    for relative_dir, name in walk_sources(root):
        if name != "CMakeLists.txt":
            continue
        folder = folder_of(relative_dir, folders)
        path = os.path.join(relative_dir, name)
        with open(os.path.join(root, path), encoding="utf-8") as cmake:
            text = cmake.read()
        variables = {}
        for _, words in cmake_calls(text, "set"):
            if words:
                variables[words[0]] = words[1:]

        def expand(words):
            out = []
            for word in words:
                whole = re.fullmatch(r"\$\{(\w+)\}", word)
                out.extend(variables.get(whole.group(1), []) if whole else [word])
            return out

        for line, words in cmake_calls(text, "hm_add_library"):
            if not words:
                continue
            library = words[0]
            if library_folder.get(library) != folder:
                offences.append(f"{path}:{line}: library {library} is not named on the line of "
                                f"{relative_dir or '.'}/ in the README's Layout")
                continue
            # The words after PUBLIC or PRIVATE, up to the next keyword.
            libs, taking = [], False
            for word in expand(words[1:]):
                if word in ("PUBLIC", "PRIVATE", "EXCLUDE", "DEFINES"):
                    taking = word in ("PUBLIC", "PRIVATE")
                elif taking:
                    libs.append(word)
            links.setdefault(library, []).extend((path, line, lib) for lib in libs)
        for line, words in cmake_calls(text, "target_link_libraries"):
            if words and words[0] in library_folder:
                links.setdefault(words[0], []).extend((path, line, lib) for lib in expand(words[1:]))

    same_floor = {}
    for library, targets in links.items():
        floor = folders[library_folder[library]][0]
        for path, line, target in targets:
            if target not in library_folder or target == library:
                continue
            target_floor = folders[library_folder[target]][0]
            if target_floor > floor:
                offences.append(f"{path}:{line}: {library} (floor {floor}) links {target} "
                                f"(floor {target_floor})")
            elif target_floor == floor:
                same_floor.setdefault(library, set()).add(target)
    for component in cycles(same_floor):
        offences.append("link cycle between libraries of one floor: " + ", ".join(component))


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    root = os.path.abspath(root)
    folders = read_layout(root)
    if not folders:
        print("check-floors: the README has no \"## Layout\" lines of the form "
              "- `folder/` (library, floor N): ...")
        return 1
    offences = []
    check_includes(root, folders, offences)
    check_links(root, folders, offences)
    for offence in offences:
        print(offence)
    if offences:
        print(f"check-floors: {len(offences)} offence(s)")
        return 1
    print(f"check-floors: {len(folders)} folders, every include and link points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
