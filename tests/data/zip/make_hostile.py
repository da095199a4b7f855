#!/usr/bin/python3
"""Writes the hostile and damaged archives the archive tests feed to the
component: make_hostile.py OUTPUT_FOLDER. Each archive is small and built
the same way every time."""
import io
import os
import random
import struct
import sys
import warnings
import zipfile
import zlib

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
STAMP = (2021, 6, 15, 12, 30, 44)


def info(name, attr=None):
    zi = zipfile.ZipInfo(name, STAMP)
    zi.compress_type = zipfile.ZIP_DEFLATED
    if attr is not None:
        zi.external_attr = attr
        zi.create_system = 3
    return zi


def archive(path, entries):
    """entries: (name, data) or (ZipInfo, data); names are written as given."""
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as z:
        for name, data in entries:
            zi = name if isinstance(name, zipfile.ZipInfo) else info(name)
            z.writestr(zi, data)
    raw = buf.getvalue()
    with open(os.path.join(out, path), "wb") as f:
        f.write(raw)
    return raw


def save(path, raw):
    with open(os.path.join(out, path), "wb") as f:
        f.write(raw)


def force_name(raw, old, new):
    """zipfile normalises some names; patch the stored bytes to exactly new."""
    assert len(old) == len(new) and raw.count(old) == 2, (old, raw.count(old))
    return raw.replace(old, new)


# Names that would leave the target folder. Each also holds a harmless file
# first, to show that nothing at all is written when one entry is refused.
for tag, name in (("parent", "../evil.txt"), ("nested", "a/../../evil.txt"),
                  ("backslash", "..\\evil.txt"), ("absolute", "/tmp/evil.txt"),
                  ("unc", "//srv/share/evil.txt"), ("drive", "C:/evil.txt"),
                  ("driverel", "W:../evil.txt"), ("dotdotend", "a/b/..")):
    placeholder = "X" * len(name)
    raw = archive("bad_%s.zip" % tag, [("good.txt", b"good"), (placeholder, b"evil")])
    save("bad_%s.zip" % tag, force_name(raw, placeholder.encode(), name.encode()))

# A symbolic link entry followed by a file below it.
archive("symlink.zip", [(info("link", 0o120777 << 16), b"/tmp"),
                        ("link/evil.txt", b"evil"), ("plain.txt", b"plain")])

# Entries to aim at links that already sit in the target folder.
archive("through_link.zip", [("out/evil.txt", b"evil")])
archive("onto_link.zip", [("linkfile", b"archive content")])

# CRC that does not match: the data is intact, the recorded CRC is not.
raw = bytearray(archive("crc.zip", [("first.txt", b"first file " * 50), ("damaged.txt", b"hello world " * 100)]))
crc = struct.pack("<I", zlib.crc32(b"hello world " * 100))
assert raw.count(crc) == 2
raw = raw.replace(crc, struct.pack("<I", zlib.crc32(b"hello world " * 100) ^ 0x5a5a5a5a))
save("crc.zip", bytes(raw))

# Declared size smaller than the data: the deflate stream holds more.
data = b"0123456789" * 1000
raw = bytearray(archive("longer.zip", [("long.txt", data)]))
size = struct.pack("<I", len(data))
# local header: uncompressed size at offset 22; central: at 24 from its signature
raw[22:26] = struct.pack("<I", 100)
c = raw.rfind(b"PK\x01\x02")
assert raw[c + 24:c + 28] == size
raw[c + 24:c + 28] = struct.pack("<I", 100)
save("longer.zip", bytes(raw))

# Overlapping entries, the shape of a non-recursive zip bomb: many central
# records share one local record and its data.
payload = b"\0" * 20000
raw = archive("overlap.zip", [("kernel.bin", payload)])
eocd = raw.rfind(b"PK\x05\x06")
cd_size, cd_offset = struct.unpack("<II", raw[eocd + 12:eocd + 20])
record = raw[cd_offset:cd_offset + cd_size]
records = [record]
for i in range(1, 10):
    name = ("kernel%d.bin" % i).encode()
    r = bytearray(record)
    r[28:30] = struct.pack("<H", len(name))
    name_len = struct.unpack("<H", record[28:30])[0]
    r = r[:46] + name + r[46 + name_len:]
    records.append(bytes(r))
cd = b"".join(records)
end = bytearray(raw[eocd:])
end[8:10] = struct.pack("<H", len(records))
end[10:12] = struct.pack("<H", len(records))
end[12:16] = struct.pack("<I", len(cd))
save("overlap.zip", raw[:cd_offset] + cd + bytes(end))

# Encrypted flag set: the entry needs a password.
raw = bytearray(archive("encrypted.zip", [("secret.txt", b"secret " * 20)]))
raw[6] |= 1
c = raw.rfind(b"PK\x01\x02")
raw[c + 8] |= 1
save("encrypted.zip", bytes(raw))

# Damaged and foreign files.
good = archive("good.zip", [("a.txt", b"alpha " * 200), ("dir/", b""), ("dir/b.txt", b"beta " * 300),
                            ("big.txt", b"0123456789" * 400)])
save("truncated.zip", good[:len(good) // 2])
save("notzip.zip", b"This is plain text, not an archive.\n" * 10)
save("empty_file.zip", b"")

# A name that is nothing but "." and a folder entry asked for as a file.
raw = archive("dotname.zip", [("X", b"dot")])
save("dotname.zip", force_name(raw, b"X", b"."))

# A name in code page 437 (no UTF-8 flag) from a DOS tool: 0x84 is
# a-umlaut there. (A Unix tool's bytes are kept as they are instead.)
dos = info("k\x01se.txt")
dos.create_system = 0
raw = archive("cp437.zip", [(dos, b"cp437")])
save("cp437.zip", force_name(raw, b"k\x01se.txt", b"k\x84se.txt"))

# A name that would set a terminal's title and ring its bell.
archive("control.zip", [("good.txt", b"good"), ("\x1b]0;pwned\x07.txt", b"evil")])

# Two entries under one name (zipfile warns and writes both).
with warnings.catch_warnings():
    warnings.simplefilter("ignore")
    archive("twice.zip", [("same.txt", b"first"), ("other.txt", b"other"), ("same.txt", b"second")])


def stored_local(name, data, extra=b"", declared_extra=None):
    """A local header (stored, no flags) with its name, extra field and data."""
    extra_len = len(extra) if declared_extra is None else declared_extra
    return struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 0, 0, 0x5021, zlib.crc32(data), len(data),
                       len(data), len(name), extra_len) + name + extra


def stored_central(name, data, offset):
    return struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 0, 0, 0x5021, zlib.crc32(data), len(data),
                       len(data), len(name), 0, 0, 0, 0, 0, offset) + name


def end_record(count, cd_size, cd_offset):
    return struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, count, count, cd_size, cd_offset, 0)


# Overlap that only the local header shows: its extra field is 4 bytes
# longer than the central record says, so its data (CRC and all correct)
# runs 4 bytes into the next entry's local header.
payload = b"shared " * 20
second = stored_local(b"b.txt", b"second entry")
declared = payload + second[:4]
first = stored_local(b"a.txt", declared, extra=b"\x99\x99\x00\x00") + payload
raw = first + second + b"second entry"
cd = stored_central(b"a.txt", declared, 0) + stored_central(b"b.txt", b"second entry", len(first))
save("local_overlap.zip", raw + cd + end_record(2, len(cd), len(raw)))


def deflate_archive(path, entries):
    """entries: (name, raw deflate data, plain data or None, declared size or
    None); the CRC is of the plain data, or of the declared size's first
    bytes of the stored data when no plain data is given."""
    raw, cd = b"", b""
    for name, data, plain, declared in entries:
        plain = plain if plain is not None else stored_blocks_data(data)[:declared]
        size = declared if declared is not None else len(plain)
        crc = zlib.crc32(plain)
        head = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 8, 0, 0x5021, crc, len(data), size, len(name), 0)
        cd += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 8, 0, 0x5021, crc, len(data), size,
                          len(name), 0, 0, 0, 0, 0, len(raw)) + name
        raw += head + name + data
    save(path, raw + cd + end_record(len(entries), len(cd), len(raw)))


def stored_blocks(data, lengths, final=True):
    """Stored deflate blocks of the given lengths, covering data."""
    out, at = b"", 0
    for i, n in enumerate(lengths):
        last = final and i == len(lengths) - 1
        out += struct.pack("<BHH", 1 if last else 0, n, n ^ 0xFFFF) + data[at:at + n]
        at += n
    assert at == len(data)
    return out


def stored_blocks_data(raw):
    """The data of a stream of stored blocks, as far as it goes."""
    out, at = b"", 0
    while at + 5 <= len(raw):
        n = struct.unpack("<H", raw[at + 1:at + 3])[0]
        out += raw[at + 5:at + 5 + n]
        if raw[at] & 1:
            break
        at += 5 + n
    return out


# What deflaters other than ours write: zlib's text, and for data that does
# not shrink stored blocks of several lengths, flushes between them, a
# stream that turns to compressed blocks reaching back into the stored
# data, one that ends with an empty compressed block, and many tiny blocks.
noise = random.Random(25).randbytes(150000)
later = noise[-20000:] + b"the stored data again, then text " * 900
tail = zlib.compressobj(6, zlib.DEFLATED, -15, zdict=noise[-32768:])
text = b"".join(b"line %d: the quick brown fox jumps over the lazy dog\n" % i for i in range(60000))
zlib_text = zlib.compressobj(6, zlib.DEFLATED, -15)
deflate_archive("other_deflaters.zip", [
    (b"text.log", zlib_text.compress(text) + zlib_text.flush(), text, None),
    (b"lengths.bin", stored_blocks(noise, [65535, 30000, 35535, 0, 18930]), noise, None),
    (b"flushes.bin", stored_blocks(noise, [65535, 100, 0, 65535, 18830]), noise, None),
    (b"turns.bin", stored_blocks(noise, [65535, 65535, 18930], final=False) + tail.compress(later) + tail.flush(),
     noise + later, None),
    (b"endsempty.bin", stored_blocks(noise, [65535, 65535, 18930], final=False) + b"\x03\x00", noise, None),
    (b"tiny.bin", stored_blocks(noise, [10] * 40 + [65535, 65535, 18530]), noise, None),
])

# Damaged streams of stored blocks.
broken = bytearray(stored_blocks(noise, [65535, 65535, 18930]))
broken[65535 + 5 + 3] ^= 0x01  # the second block's NLEN
deflate_archive("stored_nlen.zip", [(b"nlen.bin", bytes(broken), noise, None)])
deflate_archive("stored_longer.zip", [(b"longer.bin", stored_blocks(noise, [65535, 65535, 18930]), None, 140000)])
deflate_archive("stored_shorter.zip", [(b"shorter.bin", stored_blocks(noise[:140000], [65535, 65535, 8930]),
                                        noise, None)])
deflate_archive("stored_past.zip", [(b"past.bin", stored_blocks(noise, [65535, 65535, 18930])[:100000], noise, None)])
