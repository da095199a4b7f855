#!/usr/bin/python3
"""Builds the benchmark source trees, the same bytes and times on every run.

  maketrees.py DEST      creates DEST/tree5k and DEST/tree20k (skips a tree whose
                         marker file says it is already complete)

tree5k : ~5,000 source-like files, ~50 MB.
tree20k: ~20,000 files, ~300 MB: source-like text, already-compressed
         .png/.jpg/.zip assets, a few large files, hidden files, empty folders.
"""
import os
import random
import sys

VERSION = "3"  # bump when the content rules change, so old trees are rebuilt

WORDS = (
    "if else for while return const auto int void static struct class public private "
    "QString QByteArray std::vector size_t nullptr true false bool double qint64 "
    "namespace template typename include define emit signal slot connect update "
    "value result index count offset length buffer stream reader writer entry archive "
    "folder path name item list table record project revision release settings "
    "open close read write flush seek error message status progress total position"
).split()
EXTS_TEXT = [".cpp", ".h", ".py", ".txt", ".md", ".ini", ".json", ".xml", ".cmake", ".sh"]
EXTS_PACKED = [".png", ".jpg", ".zip"]
BASE_TIME = 1_600_000_000  # file times are fixed so that archives are reproducible


def text_pool(rng, size):
    """A large block of source-like text to cut files from."""
    lines = []
    total = 0
    indent = 0
    while total < size:
        n = rng.randint(2, 12)
        words = [rng.choice(WORDS) for _ in range(n)]
        if rng.random() < 0.15:
            words.append(str(rng.randint(0, 100000)))
        if rng.random() < 0.1:
            words.append('"' + "".join(rng.choice("abcdefghijklmnop ") for _ in range(rng.randint(3, 30))) + '"')
        line = "    " * indent + " ".join(words) + (";" if rng.random() < 0.7 else "")
        if rng.random() < 0.1 and indent < 4:
            line += " {"
            indent += 1
        elif rng.random() < 0.1 and indent > 0:
            indent -= 1
            line = "    " * indent + "}"
        lines.append(line)
        total += len(line) + 1
    return ("\n".join(lines) + "\n").encode()


def write(path, data, stamp):
    with open(path, "wb") as f:
        f.write(data)
    os.utime(path, (stamp, stamp))


def build(dest, files, text_mb, packed_mb, big_files, empty_dirs, seed):
    rng = random.Random(seed)
    if os.path.exists(dest):
        os.system("rm -rf '%s'" % dest)
    os.makedirs(dest)
    pool = text_pool(rng, 4 << 20)
    n_packed = files // 10 if packed_mb else 0
    n_text = files - n_packed - len(big_files)
    text_avg = text_mb * (1 << 20) // n_text
    packed_avg = packed_mb * (1 << 20) // n_packed if n_packed else 0
    # folders: a few levels deep, about 12 files each
    dirs = [""]
    for i in range(files // 12):
        parent = rng.choice(dirs)
        if parent.count("/") >= 5:
            parent = ""
        dirs.append((parent + "/" if parent else "") + "%s%d" % (rng.choice(WORDS).replace(":", ""), i))
    for d in dirs[1:]:
        os.makedirs(os.path.join(dest, d), exist_ok=True)
    count = 0
    for i in range(n_text):
        d = rng.choice(dirs)
        size = max(16, int(rng.expovariate(1.0 / text_avg)))
        start = rng.randrange(0, len(pool) - size - 1) if size < len(pool) - 1 else 0
        data = pool[start:start + size]
        # each file gets a unique header so files differ beyond the shared pool
        data = ("// file %d %x\n" % (i, rng.getrandbits(64))).encode() + data
        name = ("." if rng.random() < 0.01 else "") + "f%d%s" % (i, rng.choice(EXTS_TEXT))
        write(os.path.join(dest, d, name), data, BASE_TIME + rng.randrange(0, 10_000_000))
        count += 1
    for i in range(n_packed):
        d = rng.choice(dirs)
        size = max(64, int(rng.expovariate(1.0 / packed_avg)))
        write(os.path.join(dest, d, "asset%d%s" % (i, rng.choice(EXTS_PACKED))), rng.randbytes(size),
              BASE_TIME + rng.randrange(0, 10_000_000))
        count += 1
    for i, (mb, compressible) in enumerate(big_files):
        size = mb << 20
        if compressible:
            data = (pool * (size // len(pool) + 1))[:size]
        else:
            data = rng.randbytes(size)
        write(os.path.join(dest, "big%d%s" % (i, ".log" if compressible else ".bin")), data, BASE_TIME)
        count += 1
    for i in range(empty_dirs):
        os.makedirs(os.path.join(dest, rng.choice(dirs), "empty%d" % i), exist_ok=True)
    # the marker lives beside the tree, so it is not archived with it
    open(dest + ".complete-" + VERSION, "w").close()
    print("built %s: %d files" % (dest, count), file=sys.stderr)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "/tmp/vellum-bench"
    os.makedirs(root, exist_ok=True)
    for name, args in (("tree5k", dict(files=5000, text_mb=50, packed_mb=0, big_files=[], empty_dirs=5, seed=5)),
                       ("tree20k", dict(files=20000, text_mb=170, packed_mb=100,
                                        big_files=[(20, True), (12, False)], empty_dirs=60, seed=20))):
        dest = os.path.join(root, name)
        if os.path.exists(dest + ".complete-" + VERSION):
            continue
        build(dest, **args)


if __name__ == "__main__":
    main()
