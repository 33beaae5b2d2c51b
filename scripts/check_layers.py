#!/usr/bin/env python3
"""Compares the folders' #include "..." edges with the layer map in docs/ARCHITECTURE.md.

The map's table with the columns "includes" and "skips allowed" names, for each source folder, the
folders directly below it and the lower folders it may reach past them. The table with the column
"stands on" names what the test and benchmark folders stand on; tests/<layer>/ and bench/<layer>/
stand on <layer>/ without a row. A folder standing on S may include S, everything below S, the test
folders standing on those, and the shared helpers (tests/support/, bench/support/).

    scripts/check_layers.py [--root DIR] [--map FILE]

Exit status 0 when every include keeps to the map, 1 with one line per offending include, 2 when the
map cannot be read.
"""
import argparse
import os
import re
import sys

SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.c')
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
FOLDER = re.compile(r'`([A-Za-z0-9_./-]+)/`')


class MapError(Exception):
    pass


def cells(line):
    return [c.strip() for c in line.strip().strip('|').split('|')]


def folders_in(text):
    return [m for m in FOLDER.findall(text)]


def read_map(path):
    """Returns (direct, skips, stands_on): folder -> set of folders."""
    direct, skips, stands_on = {}, {}, {}
    header = None
    with open(path, encoding='utf-8') as f:
        for line in f:
            if not line.lstrip().startswith('|'):
                header = None
                continue
            row = cells(line)
            if header is None:
                header = [c.lower() for c in row]
                continue
            if all(set(c) <= set('-: ') for c in row):
                continue
            named = folders_in(row[0])
            if len(named) != 1:
                continue
            folder = named[0]
            if 'includes' in header and 'skips allowed' in header:
                direct[folder] = set(folders_in(row[header.index('includes')]))
                skips[folder] = set(folders_in(row[header.index('skips allowed')]))
            elif 'stands on' in header:
                stands_on[folder] = set(folders_in(row[header.index('stands on')]))
    if not direct:
        raise MapError(f'{path}: no table with the columns "includes" and "skips allowed"')
    for folder, targets in list(direct.items()) + list(skips.items()):
        for t in targets:
            if t not in direct:
                raise MapError(f'{path}: {folder}/ names {t}/, which has no row of its own')
    return direct, skips, stands_on


def below(direct, folder):
    """Every folder reached from folder through direct edges."""
    seen, todo = set(), list(direct.get(folder, ()))
    while todo:
        f = todo.pop()
        if f not in seen:
            seen.add(f)
            todo.extend(direct.get(f, ()))
    return seen


def folder_of(rel, direct, stands_on):
    parts = rel.split('/')
    if len(parts) >= 2 and parts[0] in ('tests', 'bench'):
        return parts[0] + '/' + parts[1] if len(parts) > 2 else None
    if len(parts) > 1 and parts[0] in direct:
        return parts[0]
    return None


def resolve(root, including, name):
    """The file a quoted include names: beside the including file, then from the source root, then from
    the folders above the file (tests/, tests/<layer>/, bench/ are include folders of their targets),
    then tests/support/."""
    here = os.path.dirname(including)
    candidates = [os.path.join(here, name), os.path.join(root, name)]
    d = here
    while True:
        candidates.append(os.path.join(d, name))
        if d == root or not d.startswith(root):
            break
        d = os.path.dirname(d)
    candidates.append(os.path.join(root, 'tests', 'support', name))
    for c in candidates:
        if os.path.isfile(c):
            return os.path.relpath(os.path.normpath(c), root).replace(os.sep, '/')
    return None


def check(root, map_path):
    direct, skips, stands_on = read_map(map_path)
    layers = set(direct)

    def base_of(folder):
        if folder in layers:
            return {folder}
        if folder in stands_on:
            return stands_on[folder]
        kind, layer = folder.split('/', 1)
        return {layer} if layer in layers else set()

    def allowed(folder):
        if folder in layers:
            return {folder} | direct[folder] | skips[folder]
        reach = set()
        for s in base_of(folder):
            reach |= {s} | below(direct, s)
        ok = {folder} | reach
        for other in test_folders:
            if other.endswith('/support') or (base_of(other) and base_of(other) <= reach):
                ok.add(other)
        return ok

    scanned = sorted(layers) + ['tests', 'bench']
    files = []
    for top in scanned:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            dirnames.sort()
            for fn in sorted(filenames):
                if fn.endswith(SOURCE_SUFFIXES):
                    files.append(os.path.join(dirpath, fn))
    test_folders = {folder_of(os.path.relpath(f, root).replace(os.sep, '/'), direct, stands_on) for f in files}
    test_folders = {f for f in test_folders if f and f not in layers}

    faults = []
    for path in files:
        rel = os.path.relpath(path, root).replace(os.sep, '/')
        src = folder_of(rel, direct, stands_on)
        if src is None:
            continue
        if src not in layers and not base_of(src):
            faults.append(f'{rel}: {src}/ has no place in the layer map')
            continue
        ok = allowed(src)
        with open(path, encoding='utf-8', errors='replace') as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target_file = resolve(root, path, m.group(1))
                if target_file is None:
                    continue  # generated (moc, uic) or a system header named with quotes
                dst = folder_of(target_file, direct, stands_on)
                if dst is None or dst in ok:
                    continue
                faults.append(f'{rel}:{number}: includes "{m.group(1)}": {src}/ -> {dst}/ '
                              + explain(src, dst, direct, skips, base_of))
    return faults


def explain(src, dst, direct, skips, base_of):
    if src in direct:
        if dst in direct and src in below(direct, dst):
            return f'climbs: {dst}/ stands above {src}/'
        if dst in below(direct, src):
            return (f'skips a layer: {src}/ may reach {dst}/ only through '
                    + ', '.join(f'{d}/' for d in sorted(direct[src]) if dst in below(direct, d))
                    + ' (allowed skips from ' + src + '/: '
                    + (', '.join(f'{s}/' for s in sorted(skips[src])) or 'none') + ')')
        return f'crosses to a folder {src}/ does not stand on'
    stands = ', '.join(f'{s}/' for s in sorted(base_of(src)))
    return f'climbs: these tests stand on {stands} and may include only it, what lies below it and its helpers'


def main():
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--root', default=here)
    parser.add_argument('--map', default=None)
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    map_path = args.map or os.path.join(root, 'docs', 'ARCHITECTURE.md')
    try:
        faults = check(root, map_path)
    except MapError as e:
        print(f'layering: {e}', file=sys.stderr)
        return 2
    for f in faults:
        print(f'layering: {f}', file=sys.stderr)
    if faults:
        print(f'layering: {len(faults)} include(s) break the layer map in {os.path.relpath(map_path, root)}',
              file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
